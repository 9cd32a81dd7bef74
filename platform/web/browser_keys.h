// A browser's key event (KeyboardEvent.code and .key, modifiers) as the keyboard BIOS
// reports the key. A pure function, so that it can be tested on a table.
#pragma once
#include <cstdint>

namespace web {

struct BrowserKey {
  uint8_t Named;       // 0, 1 + bios::NamedKey for the keys that type nothing, 0xFF Pause
  uint8_t Control;     // 0, or the key that is a control code: 8, 9, 13, 27
  uint8_t Physical;    // the key's own letter or digit by its code ('A'-'Z', '0'-'9'), or 0
  uint32_t Character;  // what the key types (KeyboardEvent.key of one code point), or 0
  unsigned Modifiers;  // bios::kShift, kAlt, kCtrl
};

enum class KeyOutcome : uint8_t { Nothing, Key, Break };

// Key: pair is the BIOS (scan code, character). Break: Ctrl-C or Ctrl-Break. Nothing: a
// key the PC lacks, a character code page 437 does not have.
KeyOutcome TranslateBrowserKey(const BrowserKey& key, uint16_t& pair);

}  // namespace web
