// The keyboard BIOS's (scan code, character) pairs of the US PC keyboard, for the
// backends that turn another system's keys into them. Pure functions.
#pragma once
#include <cstdint>

namespace bios {

// Modifier bits; Alt wins over Ctrl, Ctrl over Shift, as on the PC.
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4;

// Keys that type no character.
enum class NamedKey : uint8_t {
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Centre,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
constexpr unsigned kNamedKeyCount = 23;

inline uint16_t Pair(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>(scan << 8 | character);
}

// Scan code of the key that types an ASCII character, shifted or not (0: none).
uint8_t ScanOfCharacter(uint8_t c);

// A byte below 80h as the BIOS reports the key that typed it (control characters as
// the Ctrl combinations or the keys that give them: Enter, Tab, Backspace, Esc).
uint16_t AsciiKey(uint8_t c);

// Alt with the key that types an ASCII character; 0 when the PC has no such key.
uint16_t AltKey(uint8_t c);

// A named key with modifiers (kShift, kAlt, kCtrl); character 0. Scan 0 when the PC
// gives nothing for that combination (Alt with keypad 5).
uint16_t NamedKeyPair(NamedKey key, unsigned modifiers);

}  // namespace bios
