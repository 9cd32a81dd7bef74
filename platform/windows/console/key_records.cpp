#include "platform/windows/console/key_records.h"

#include "platform/shared/bios_keys.h"
#include "platform/shared/cp437.h"

namespace wincon {

namespace {

// Virtual key codes and control state bits as the console gives them.
enum : uint16_t {
  kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D, kVkShift = 0x10,
  kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13, kVkCapital = 0x14, kVkEscape = 0x1B,
  kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25,
  kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E,
  kVkCancel = 0x03, kVkF1 = 0x70, kVkF12 = 0x7B, kVkNumLock = 0x90, kVkScroll = 0x91,
  kVkLWin = 0x5B, kVkRWin = 0x5C, kVkApps = 0x5D, kVkNumpad0 = 0x60, kVkDivide = 0x6F,
};
constexpr uint32_t kRightAlt = 0x01, kLeftAlt = 0x02, kRightCtrl = 0x04, kLeftCtrl = 0x08,
                   kShiftPressed = 0x10, kEnhancedKey = 0x100;

bool Named(uint16_t vk, bios::NamedKey& key) {
  switch (vk) {
    case kVkUp: key = bios::NamedKey::Up; return true;
    case kVkDown: key = bios::NamedKey::Down; return true;
    case kVkLeft: key = bios::NamedKey::Left; return true;
    case kVkRight: key = bios::NamedKey::Right; return true;
    case kVkHome: key = bios::NamedKey::Home; return true;
    case kVkEnd: key = bios::NamedKey::End; return true;
    case kVkPrior: key = bios::NamedKey::PgUp; return true;
    case kVkNext: key = bios::NamedKey::PgDn; return true;
    case kVkInsert: key = bios::NamedKey::Ins; return true;
    case kVkDelete: key = bios::NamedKey::Del; return true;
    case kVkClear: key = bios::NamedKey::Centre; return true;
    default: break;
  }
  if (vk >= kVkF1 && vk <= kVkF12) {
    key = static_cast<bios::NamedKey>(static_cast<unsigned>(bios::NamedKey::F1) + (vk - kVkF1));
    return true;
  }
  return false;
}

bool ModifierOnly(uint16_t vk) {
  switch (vk) {
    case kVkShift: case kVkControl: case kVkMenu: case kVkCapital: case kVkNumLock:
    case kVkScroll: case kVkLWin: case kVkRWin: case kVkApps: case kVkPause:
      return true;
    default: return false;
  }
}

}  // namespace

KeyKind TranslateKeyRecord(const KeyRecord& r, uint16_t& key) {
  key = 0;
  uint32_t s = r.ControlState;
  bool ctrl = s & (kLeftCtrl | kRightCtrl);
  bool alt = s & (kLeftAlt | kRightAlt);
  bool shift = s & kShiftPressed;
  // Ctrl-Break comes as VK_CANCEL; Ctrl-C as its character.
  if (r.KeyDown && (r.VirtualKey == kVkCancel || (r.Character == 3 && !alt))) {
    key = 0x2E03;
    return KeyKind::Break;
  }
  if (!r.KeyDown || ModifierOnly(r.VirtualKey)) return KeyKind::Nothing;

  unsigned mods = (shift ? bios::kShift : 0) | (ctrl ? bios::kCtrl : 0) | (alt ? bios::kAlt : 0);
  bios::NamedKey named;
  // A keypad key with Num Lock on types its digit: its character decides.
  if (Named(r.VirtualKey, named) && (r.Character == 0 || (s & kEnhancedKey))) {
    key = bios::NamedKeyPair(named, mods);
    return key >> 8 ? KeyKind::Key : KeyKind::Nothing;
  }
  // Esc's character is 0 on some consoles; Enter, Tab and Backspace are sure by their keys.
  uint16_t c = r.Character;
  if (r.VirtualKey == kVkEscape) c = 0x1B;
  if (r.VirtualKey == kVkReturn) c = ctrl ? 0x0A : 0x0D;
  if (r.VirtualKey == kVkBack) {
    if (ctrl && !alt) {
      key = bios::Pair(0x0E, 0x7F);  // Ctrl+Backspace
      return KeyKind::Key;
    }
    c = 0x08;
  }
  if (r.VirtualKey == kVkTab) {
    if (shift && !alt && !ctrl) {
      key = bios::Pair(0x0F, 0);  // Shift+Tab
      return KeyKind::Key;
    }
    c = 0x09;
  }
  bool altGr = ctrl && alt;  // Ctrl+Alt is how AltGr reports: the character stands
  if (alt && !altGr) {
    uint8_t ascii = c > 0 && c < 0x80 ? static_cast<uint8_t>(c) : 0;
    // Alt with a letter may come without a character, or with Ctrl's control code.
    if (ascii == 0 && r.VirtualKey >= 'A' && r.VirtualKey <= 'Z')
      ascii = static_cast<uint8_t>(r.VirtualKey - 'A' + 'a');
    if (ascii == 0 && r.VirtualKey >= '0' && r.VirtualKey <= '9')
      ascii = static_cast<uint8_t>(r.VirtualKey);
    if (ascii == 0x1B) {
      key = bios::Pair(0x01, 0);  // Alt+Esc
      return KeyKind::Key;
    }
    key = ascii ? bios::AltKey(ascii) : 0;
    return key ? KeyKind::Key : KeyKind::Nothing;
  }
  if (c == 0) {
    // Ctrl with a digit or a key whose control code the console did not give.
    if (ctrl && r.VirtualKey == '2') key = bios::AsciiKey(0);
    else if (ctrl && r.VirtualKey == '6') key = bios::AsciiKey(0x1E);
    else if (ctrl && r.VirtualKey >= 'A' && r.VirtualKey <= 'Z')
      key = bios::AsciiKey(static_cast<uint8_t>(r.VirtualKey - 'A' + 1));
    return key ? KeyKind::Key : KeyKind::Nothing;
  }
  // The keypad's digits and operators keep the keypad's own scan code, as the BIOS does.
  if (c < 0x80 && r.VirtualKey >= kVkNumpad0 && r.VirtualKey <= kVkDivide && r.ScanCode != 0) {
    key = bios::Pair(static_cast<uint8_t>(r.ScanCode), static_cast<uint8_t>(c));
    return KeyKind::Key;
  }
  if (c < 0x80) {
    key = bios::AsciiKey(static_cast<uint8_t>(c));
    return KeyKind::Key;
  }
  uint8_t byte;
  if (!terminal::Cp437FromUnicode(c, byte)) return KeyKind::Nothing;
  key = bios::Pair(0, byte);  // as typed with Alt and the keypad
  return KeyKind::Key;
}

}  // namespace wincon
