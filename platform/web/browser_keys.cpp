/*
 * Turns one browser key event into a BIOS key pair by trying cases in a fixed order: break keys,
 * named keys, control-code keys, Alt, Ctrl, then plain characters. It keeps no state between
 * calls. The order matters, because Ctrl-C would otherwise be taken as an ordinary Ctrl letter.
 */
#include "platform/web/browser_keys.h"

#include "platform/shared/bios_keys.h"
#include "platform/shared/cp437.h"

namespace web {

namespace {

constexpr uint16_t kCtrlC = 0x2E03;

uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c; }

}  // namespace

KeyOutcome TranslateBrowserKey(const BrowserKey& k, uint16_t& pair) {
  pair = 0;
  const bool ctrl = k.Modifiers & bios::kCtrl, alt = k.Modifiers & bios::kAlt;
  const bool shift = k.Modifiers & bios::kShift;
  // Such a key skips the Alt and Ctrl branches below and is handled as plain text, so an AltGr
  // combination that types '@' gives '@'.
  const bool altGr = ctrl && alt && k.Character >= 0x20;  // AltGr reports as Ctrl+Alt
  if (ctrl && !alt && (k.Physical == 'C' || k.Named == 0xFF)) {
    pair = kCtrlC;  // Ctrl-C, and Ctrl with Pause (Ctrl-Break)
    return KeyOutcome::Break;
  }
  if (k.Named != 0 && k.Named != 0xFF) {
    pair = bios::NamedKeyPair(static_cast<bios::NamedKey>(k.Named - 1), k.Modifiers);
    // A pair with scan code 0 means the key has no BIOS code under these modifiers.
    return pair >> 8 ? KeyOutcome::Key : KeyOutcome::Nothing;
  }
  if (k.Control != 0) {
    uint8_t c = k.Control;
    if (c == 13 && ctrl) c = 10;
    if (c == 9 && shift && !ctrl && !alt) {
      pair = bios::Pair(0x0F, 0);  // Shift+Tab
      return KeyOutcome::Key;
    }
    if (c == 8 && ctrl && !alt) {
      pair = bios::Pair(0x0E, 0x7F);  // Ctrl+Backspace
      return KeyOutcome::Key;
    }
    if (alt) {
      pair = c == 27 ? bios::Pair(0x01, 0) : bios::AltKey(c);
      return pair ? KeyOutcome::Key : KeyOutcome::Nothing;
    }
    pair = bios::AsciiKey(c);
    return KeyOutcome::Key;
  }
  if (alt && !altGr) {
    uint8_t ascii = k.Physical ? Lower(k.Physical) : 0;
    // Fallback for events without a physical letter or digit: the typed ASCII character selects
    // the Alt code.
    if (ascii == 0 && k.Character > 0x20 && k.Character < 0x7F) ascii = static_cast<uint8_t>(k.Character);
    pair = ascii ? bios::AltKey(ascii) : 0;
    return pair ? KeyOutcome::Key : KeyOutcome::Nothing;
  }
  if (ctrl && !altGr) {
    // Letters map to 1 to 26 by position, so Ctrl+A gives 1 and Ctrl+Z gives 26.
    if (k.Physical >= 'A' && k.Physical <= 'Z') pair = bios::AsciiKey(static_cast<uint8_t>(k.Physical - 'A' + 1));
    else if (k.Physical == '2') pair = bios::AsciiKey(0);
    else if (k.Physical == '6') pair = bios::AsciiKey(0x1E);
    else if (k.Character == '[') pair = bios::AsciiKey(0x1B);
    else if (k.Character == '\\') pair = bios::AsciiKey(0x1C);
    else if (k.Character == ']') pair = bios::AsciiKey(0x1D);
    else if (k.Character == '-') pair = bios::AsciiKey(0x1F);
    return pair ? KeyOutcome::Key : KeyOutcome::Nothing;
  }
  if (k.Character == 0) return KeyOutcome::Nothing;
  if (k.Character >= 0x20 && k.Character < 0x7F) {
    pair = bios::AsciiKey(static_cast<uint8_t>(k.Character));
    return KeyOutcome::Key;
  }
  uint8_t byte;
  // Code 0x7F and the control codes up to 0x1F end here as Nothing.
  if (k.Character < 0x80 || !terminal::Cp437FromUnicode(k.Character, byte)) return KeyOutcome::Nothing;
  pair = bios::Pair(0, byte);  // as typed with Alt and the keypad
  return KeyOutcome::Key;
}

}  // namespace web
