/*
 * Checks the fixed-capacity string: what does not fit is cut off silently, whether it comes by
 * construction, assignment or appending. The length is stored, so the characters may hold any
 * byte, and comparing and changing case work on bytes, not on a locale. Positions count from 1.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <unsigned N>
std::string Str(const Text<N>& t) {
  return std::string(t.Chars, t.Length);
}

TEST(Text, AssigningLongerKeepsFirstCharacters) {
  Text<2> year = "1994";
  EXPECT_EQ(Str(year), "19");
  Text<80> path(std::string(100, 'x').c_str());
  EXPECT_EQ(path.Length, 80);
  Text<5> small;
  small = Text<80>("abcdefg");
  EXPECT_EQ(Str(small), "abcde");
  // Two of three places are taken, so only the "c" still fits.
  Text<3> t = "ab";
  t.Append("cdef");
  EXPECT_EQ(Str(t), "abc");
}

TEST(Text, ComparisonIsBytewiseAndCaseSensitive) {
  EXPECT_TRUE(Text<8>("ABC") == Text<20>("ABC"));
  EXPECT_FALSE(Text<8>("ABC") == Text<8>("abc"));
  EXPECT_FALSE(Text<8>("AB") == Text<8>("ABC"));
  EXPECT_TRUE(Text<8>("..") == "..");
  EXPECT_FALSE(Text<8>(".") == "..");
  // Bytes above 127 order above ASCII, as unsigned bytes do.
  Text<4> high;
  // As a signed char 0xE9 would be negative and sort before "z" (0x7A).
  high.Append(static_cast<char>(0xE9));
  EXPECT_GT(CompareText(high, Text<4>("z")), 0);
  EXPECT_LT(CompareText(Text<4>("AB"), Text<4>("ABC")), 0);
}

TEST(Text, UpCaseChangesOnlyAsciiLetters) {
  Text<10> t;
  // The characters { and ` stand right after z and right before a, so a range test that is off by
  // one would change them.
  t.Assign("az{`\x82\xE9", 6);
  Text<10> u = UpCaseText(t);
  EXPECT_EQ(Str(u), std::string("AZ{`\x82\xE9", 6));
}

TEST(Text, OneBasedPositionsAndCopies) {
  Text<10> t = "HELLO";
  EXPECT_EQ(t.At(1), 'H');
  EXPECT_EQ(t.Last(), 'O');
  EXPECT_EQ(Str(CopyText(t, 2, 3)), "ELL");
  EXPECT_EQ(Str(CopyText(t, 4, 10)), "LO");
  char buf[4];
  // The size includes the closing zero, so 4 bytes leave room for three characters.
  t.ToAsciiz(buf, sizeof buf);
  EXPECT_STREQ(buf, "HEL");
}

TEST(Text, AssigningASliceOfItselfKeepsItsCharacters) {
  // The source overlaps the destination; appending itself must not chase its own end.
  const struct {
    unsigned From, Count;  // From: 0-based offset into the characters
    const char* Expected;
  } cases[] = {{1, 3, "ELL"}, {0, 5, "HELLO"}, {3, 2, "LO"}, {1, 0, ""}};
  for (const auto& c : cases) {
    Text<10> t = "HELLO";
    t.Assign(t.Chars + c.From, c.Count);
    EXPECT_EQ(Str(t), c.Expected) << c.From << "," << c.Count;
  }
  Text<10> u = "abc";
  u.Append(u);
  EXPECT_EQ(Str(u), "abcabc");
}

}  // namespace
