// Code page 437 as the terminal sees it: every byte's glyph as Unicode and UTF-8.
#pragma once
#include <cstdint>

namespace terminal {

// The glyph a PC shows for a byte (0x00 blank, 0x01-0x1F and 0x7F as pictures).
uint16_t Cp437Glyph(uint8_t byte);

// The byte's glyph as UTF-8: at most 3 bytes into out; returns how many. With ASCII
// glyphs chosen, the byte's Cp437Ascii character instead.
unsigned Cp437Utf8(uint8_t byte, char (&out)[3]);

// The UTF-8 length of a byte's glyph, without writing it.
unsigned Cp437Utf8Length(uint8_t byte);

// For a terminal that cannot show UTF-8: Cp437Utf8 gives plain ASCII from then on.
void UseAsciiGlyphs(bool ascii);
bool AsciiGlyphs();

// The nearest plain ASCII character to a byte's glyph (0x20-0x7E stand for themselves).
char Cp437Ascii(uint8_t byte);

// The byte whose glyph is the code point; false when code page 437 has none.
// ASCII stands for itself; for the glyphs of 0x01-0x1F and 0x7F the byte is the control code.
bool Cp437FromUnicode(uint32_t codePoint, uint8_t& byte);

}  // namespace terminal
