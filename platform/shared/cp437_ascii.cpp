// Code page 437 for a terminal that is not in a UTF-8 locale: each byte's glyph as the
// nearest plain ASCII character (frames as + - | =, shades and blocks as # : .).
#include "platform/shared/cp437.h"

namespace terminal {
namespace {

// 0x00-0x1F: the pictures of the PC font.
constexpr char kLow[] = " @@****.#o#ofjj*><|!PS_|^v><L-^v";
// 0x80-0xFF: letters without their accents, box drawing by its shape.
constexpr char kHigh[] =
    "CueaaaaceeeiiiAA"  // 80
    "EaAooouuyOUcLYPf"  // 90
    "aiounNao?--%%!<>"  // A0
    ".:#|++++++|+++++"  // B0
    "++++-++++++++=++"  // C0
    "+++++++++++#####"  // D0
    "aBGpSsutFTOd8fen"  // E0
    "=+><()/~o..vn2# ";  // F0
static_assert(sizeof kLow == 33 && sizeof kHigh == 129, "one character for every byte");

bool asciiGlyphs = false;

}  // namespace

void UseAsciiGlyphs(bool ascii) { asciiGlyphs = ascii; }

bool AsciiGlyphs() { return asciiGlyphs; }

char Cp437Ascii(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return '^';
  if (byte < 0x80) return static_cast<char>(byte);
  return kHigh[byte - 0x80];
}

}  // namespace terminal
