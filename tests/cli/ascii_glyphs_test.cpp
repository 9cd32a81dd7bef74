// The plain-ASCII glyphs of a terminal outside a UTF-8 locale: one printable character for
// every byte, so that no cell byte can reach the terminal as a control.
#include <gtest/gtest.h>

#include "platform/shared/cp437.h"

namespace {

TEST(AsciiGlyphs, EveryByteBecomesOnePrintableCharacterAndFramesKeepTheirShape) {
  terminal::UseAsciiGlyphs(true);
  for (unsigned b = 0; b < 256; ++b) {
    char out[3] = {};
    ASSERT_EQ(terminal::Cp437Utf8(static_cast<uint8_t>(b), out), 1u) << b;
    EXPECT_EQ(terminal::Cp437Utf8Length(static_cast<uint8_t>(b)), 1u) << b;
    EXPECT_TRUE(out[0] >= 0x20 && out[0] <= 0x7E) << "byte " << b << " gives " << int(out[0]);
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(out[0], static_cast<char>(b));
    }
  }
  struct Case {
    uint8_t Byte;
    char Ascii;
  } shapes[] = {{0xDA, '+'}, {0xBF, '+'}, {0xC9, '+'}, {0xBC, '+'}, {0xC4, '-'},
                {0xCD, '='}, {0xB3, '|'}, {0xBA, '|'}, {0xDB, '#'}, {0x10, '>'},
                {0x11, '<'}, {0x18, '^'}, {0x19, 'v'}, {0x82, 'e'}, {0x00, ' '}};
  for (const Case& c : shapes) EXPECT_EQ(terminal::Cp437Ascii(c.Byte), c.Ascii) << int(c.Byte);
  // Every line of a frame by what it shows: straight lines as lines, the rest as corners.
  for (unsigned b = 0x80; b < 256; ++b) {
    uint16_t glyph = terminal::Cp437Glyph(static_cast<uint8_t>(b));
    if (glyph < 0x2500 || glyph > 0x257F) continue;
    char want = glyph == 0x2500                      ? '-'
                : glyph == 0x2550                    ? '='
                : glyph == 0x2502 || glyph == 0x2551 ? '|'
                                                     : '+';
    EXPECT_EQ(terminal::Cp437Ascii(static_cast<uint8_t>(b)), want) << "byte " << b;
  }
  terminal::UseAsciiGlyphs(false);
  char out[3] = {};
  EXPECT_EQ(terminal::Cp437Utf8(0xC4, out), 3u) << "UTF-8 again";
}

}  // namespace
