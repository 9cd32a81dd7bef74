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

}  // namespace
