#include "platform/shared/bios_keys.h"

namespace bios {

uint8_t ScanOfCharacter(uint8_t c) {
  struct Row {
    const char* Plain;
    const char* Shifted;
    uint8_t First;
  };
  static constexpr Row kRows[] = {{"1234567890-=", "!@#$%^&*()_+", 0x02},
                                  {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
                                  {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
                                  {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B}};
  if (c == ' ') return 0x39;
  for (const Row& row : kRows)
    for (unsigned i = 0; row.Plain[i] != '\0'; ++i)
      if (row.Plain[i] == c || row.Shifted[i] == c) return static_cast<uint8_t>(row.First + i);
  return 0;
}

uint16_t AsciiKey(uint8_t c) {
  switch (c) {
    case 0x00: return Pair(0x03, 0x00);  // Ctrl+2 (Ctrl+Space, Ctrl+@)
    case 0x08: return Pair(0x0E, 0x08);  // Backspace
    case 0x7F: return Pair(0x0E, 0x08);  // Backspace as most terminals send it
    case 0x09: return Pair(0x0F, 0x09);  // Tab
    case 0x0A: return Pair(0x1C, 0x0A);  // Ctrl+Enter
    case 0x0D: return Pair(0x1C, 0x0D);  // Enter
    case 0x1B: return Pair(0x01, 0x1B);  // Esc
    case 0x1C: return Pair(0x2B, 0x1C);  // Ctrl+backslash
    case 0x1D: return Pair(0x1B, 0x1D);  // Ctrl+]
    case 0x1E: return Pair(0x07, 0x1E);  // Ctrl+6
    case 0x1F: return Pair(0x0C, 0x1F);  // Ctrl+minus
    default: break;
  }
  if (c < 0x20) return Pair(ScanOfCharacter(static_cast<uint8_t>('a' + c - 1)), c);  // Ctrl+letter
  return Pair(ScanOfCharacter(c), c);
}

uint16_t AltKey(uint8_t c) {
  switch (c) {
    case 0x0D: return Pair(0x1C, 0);  // Alt+Enter
    case 0x09: return Pair(0xA5, 0);  // Alt+Tab
    case 0x08:
    case 0x7F: return Pair(0x0E, 0);   // Alt+Backspace
    case ' ': return Pair(0x39, ' ');  // Alt+Space keeps its character
    default: break;
  }
  uint8_t scan = ScanOfCharacter(c);
  if (scan == 0) return 0;
  if (scan <= 0x0D) return Pair(static_cast<uint8_t>(scan + 0x76), 0);  // Alt+1 .. Alt+=
  return Pair(scan, 0);
}

namespace {

// Scan codes of the named keys: plain, Shift, Ctrl, Alt (0: the PC gives nothing).
constexpr uint8_t kNamedScans[kNamedKeyCount][4] = {
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
    {0x4C, 0x4C, 0x8F, 0x00},  // keypad 5
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F1-F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
};

}  // namespace

uint16_t NamedKeyPair(NamedKey key, unsigned modifiers) {
  unsigned column = (modifiers & kAlt) ? 3 : (modifiers & kCtrl) ? 2 : (modifiers & kShift) ? 1 : 0;
  return Pair(kNamedScans[static_cast<unsigned>(key)][column], 0);
}

}  // namespace bios
