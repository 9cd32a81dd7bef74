// Bytes of names and fields as the report lines show them: nothing a terminal would obey
// gets through, and a quoted field shows exactly which bytes it holds.
#include <gtest/gtest.h>

#include <string>

#include "platform/shared/shown_bytes.h"

namespace {

std::string Shown(uint8_t byte, ShowRule rule) {
  char out[4];
  return std::string(out, ShowByte(byte, rule, out));
}

TEST(ShownBytes, ControlBytesAsHexAndTheRestByRule) {
  const struct {
    uint8_t Byte;
    const char* AsName;
    const char* AsField;
  } cases[] = {
      {'A', "A", "A"},           {' ', " ", " "},           {0x00, "\\x00", "\\x00"},
      {0x1B, "\\x1B", "\\x1B"},  {'\n', "\\x0A", "\\x0A"},  {0x7F, "\\x7F", "\\x7F"},
      {0xC3, "\xC3", "\\xC3"},   {0xFF, "\xFF", "\\xFF"},   {'"', "\"", "\\x22"},
      {'\\', "\\x5C", "\\x5C"},   {0x7E, "~", "~"},          {0x80, "\x80", "\\x80"},
      {0x9F, "\x9F", "\\x9F"},   {0xA0, "\xA0", "\\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(c.Byte, ShowRule::Name), c.AsName) << int(c.Byte);
    EXPECT_EQ(Shown(c.Byte, ShowRule::Field), c.AsField) << int(c.Byte);
  }
}

std::string ShownName(const std::string& name) {
  std::string s;
  char out[4];
  for (size_t at = 0; at < name.size();) s.append(out, ShowNameStep(name.data(), name.size(), at, out));
  return s;
}

// A whole name: its letters as they are, in any script, and nothing that an 8-bit or a
// UTF-8 terminal would obey, nor a mark that would show it as another name.
TEST(ShownBytes, ANameKeepsItsLettersAndNothingATerminalWouldObey) {
  const struct {
    const char* What;
    std::string Name;
    const char* Shown;
  } cases[] = {
      {"plain", "94EAST.DAT", "94EAST.DAT"},
      {"letters beyond ASCII", "94 \xC3\xA9t\xC3\xA9 \xC3\x80.dat", "94 \xC3\xA9t\xC3\xA9 \xC3\x80.dat"},
      {"three and four bytes", "\xE2\x82\xAC\xF0\x9F\x8E\xB2", "\xE2\x82\xAC\xF0\x9F\x8E\xB2"},
      {"a raw C1 byte (an 8-bit terminal's OSC)", "94\x9D" "0;T\x9C.DAT", "94\\x9D0;T\\x9C.DAT"},
      {"C1 in UTF-8 (U+009B, CSI)", "a\xC2\x9B" "2J", "a\\xC2\\x9B2J"},
      {"U+00A0 is a letter", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
      {"right-to-left override", "a\xE2\x80\xAE" "b", "a\\xE2\\x80\\xAEb"},
      {"isolate marks", "\xE2\x81\xA6\xE2\x81\xA9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
      {"a lead byte cut off", "ab\xC3", "ab\\xC3"},
      {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"a lone continuation", "\x80x", "\\x80x"},
      {"ASCII controls and backslash", "a\x1B[2J\\", "a\\x1B[2J\\x5C"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownName(c.Name), c.Shown) << c.What;
}

}  // namespace
