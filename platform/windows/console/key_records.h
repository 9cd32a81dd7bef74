// Console key records as the PC's keyboard BIOS would report the keys. A pure function
// of the record's fields, so that it can be tested on a table without a console.
#pragma once
#include <cstdint>

namespace wincon {

// The fields of a KEY_EVENT_RECORD that decide the key.
struct KeyRecord {
  bool KeyDown;
  uint16_t VirtualKey;   // VK_ code
  uint16_t ScanCode;     // the keyboard's own (set 1)
  uint16_t Character;    // UTF-16 unit, 0 for none
  uint32_t ControlState; // the console's *_PRESSED bits and ENHANCED_KEY
};

enum class KeyKind : uint8_t { Nothing, Key, Break };

// Key gets the BIOS pair (scan code high, character low). Break: Ctrl-C or Ctrl-Break,
// Key holding Ctrl-C's pair 2E03h. Nothing: a release, a modifier alone, a key the PC
// lacks, a character code page 437 does not have.
KeyKind TranslateKeyRecord(const KeyRecord& record, uint16_t& key);

}  // namespace wincon
