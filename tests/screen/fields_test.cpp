// Fixed-width fields, last position of a character and number text, as one table.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "screen/fields.h"

namespace {

// Built from Length, not from a terminator, so padding and bytes such as \xDB compare exactly and
// a result of width 0 gives "".
std::string Str(const Text<255>& t) { return std::string(t.Chars, t.Length); }
Text<255> T(const std::string& s) {
  Text<255> t;
  t.Assign(s.data(), static_cast<unsigned>(s.size()));
  return t;
}

// Each row runs one call and compares the whole result as text. When a text is too long, both
// justifying functions are expected to keep its start: "123456789" in width 8 gives "12345678",
// not "23456789". The smallest number is written as -2147483647 - 1 because 2147483648 does not
// fit in an int before the minus is applied.
TEST(Fields, Table) {
  // The cases that use this string and the next capture them by reference, which holds because the
  // lambdas run inside this test.
  const std::string long255(255, 'w');
  // The match sits at 255, the largest position one byte can hold, and its character has the top
  // bit set, so signed and unsigned characters must compare alike.
  const std::string lastIsFf = std::string(254, 'a') + "\xFF";
  struct {
    const char* Name;
    // Positions and lengths go through to_string, so that functions with different return types
    // fit one table.
    std::function<std::string()> Run;
    std::string Expected;
  } const cases[] = {
      {"left: short text padded", [] { return Str(JustifyLeft(T("ab"), 5, ' ')); }, "ab   "},
      {"left: long text cut", [] { return Str(JustifyLeft(T("abcdefg"), 3, ' ')); }, "abc"},
      {"left: width 0", [] { return Str(JustifyLeft(T("abc"), 0, 'x')); }, ""},
      {"left: empty text", [] { return Str(JustifyLeft(T(""), 4, '\xDB')); }, "\xDB\xDB\xDB\xDB"},
      {"left: exact fit", [] { return Str(JustifyLeft(T("abcd"), 4, '-')); }, "abcd"},
      {"left: width 255", [] { return Str(JustifyLeft(T("ab"), 255, 'w')).substr(0, 3); }, "abw"},
      {"left: 255 long", [&] { return std::to_string(JustifyLeft(T(long255), 255, ' ').Length); },
       "255"},
      {"right: 7 in width 2", [] { return Str(JustifyRight(T("7"), 2, '0')); }, "07"},
      {"right: nine digits in width 8", [] { return Str(JustifyRight(T("123456789"), 8, ' ')); },
       "12345678"},
      {"right: empty text", [] { return Str(JustifyRight(T(""), 3, '*')); }, "***"},
      {"right: exact fit", [] { return Str(JustifyRight(T("abc"), 3, ' ')); }, "abc"},
      {"right: width 0", [] { return Str(JustifyRight(T("abc"), 0, ' ')); }, ""},
      {"right: padded", [] { return Str(JustifyRight(T("42"), 6, ' ')); }, "    42"},
      {"last: trailing backslash", [] { return std::to_string(LastPosOf('\\', T("C:\\A\\B\\"))); },
       "7"},
      {"last: inner backslash", [] { return std::to_string(LastPosOf('\\', T("C:\\A\\B.DAT"))); },
       "5"},
      {"last: absent", [] { return std::to_string(LastPosOf('\\', T("NOSLASH"))); }, "0"},
      {"last: empty text", [] { return std::to_string(LastPosOf('\\', T(""))); }, "0"},
      {"last: first position", [] { return std::to_string(LastPosOf('x', T("xyz"))); }, "1"},
      {"last: case-sensitive", [] { return std::to_string(LastPosOf('a', T("AAA"))); }, "0"},
      {"last: at 255", [&] { return std::to_string(LastPosOf('\xFF', T(lastIsFf))); }, "255"},
      {"number: 0", [] { return Str(NumberText(0)); }, "0"},
      {"number: -5", [] { return Str(NumberText(-5)); }, "-5"},
      {"number: 10", [] { return Str(NumberText(10)); }, "10"},
      {"number: 1000000000", [] { return Str(NumberText(1000000000)); }, "1000000000"},
      {"number: -100", [] { return Str(NumberText(-100)); }, "-100"},
      {"number: 1999999999", [] { return Str(NumberText(1999999999)); }, "1999999999"},
      {"number: largest", [] { return Str(NumberText(2147483647)); }, "2147483647"},
      {"number: smallest", [] { return Str(NumberText(-2147483647 - 1)); }, "-2147483648"},
  };
  // The call happens here, not when the table is built, and a mismatch prints the case's name and
  // lets the remaining rows run.
  for (const auto& c : cases) EXPECT_EQ(c.Run(), c.Expected) << c.Name;
}

}  // namespace
