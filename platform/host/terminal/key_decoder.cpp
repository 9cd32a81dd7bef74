#include "platform/host/terminal/key_decoder.h"

#include "platform/shared/bios_keys.h"

namespace terminal {
namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kCtrlC = 0x2E03;

// Modifier bits as xterm counts them in its "CSI 1;m" parameter, less one.
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// The BIOS pairs come from the shared key table; the decoder reads them by these names.
static_assert(kShift == bios::kShift && kAlt == bios::kAlt && kCtrl == bios::kCtrl,
              "xterm's modifier bits are the table's");
using bios::AltKey;
using bios::AsciiKey;
using bios::Pair;

constexpr unsigned Index(bios::NamedKey key) { return static_cast<unsigned>(key); }

enum Named : uint8_t {
  kUp = Index(bios::NamedKey::Up),
  kDown = Index(bios::NamedKey::Down),
  kLeft = Index(bios::NamedKey::Left),
  kRight = Index(bios::NamedKey::Right),
  kHome = Index(bios::NamedKey::Home),
  kEnd = Index(bios::NamedKey::End),
  kPgUp = Index(bios::NamedKey::PgUp),
  kPgDn = Index(bios::NamedKey::PgDn),
  kIns = Index(bios::NamedKey::Ins),
  kDel = Index(bios::NamedKey::Del),
  kCentre = Index(bios::NamedKey::Centre),
  kF1 = Index(bios::NamedKey::F1),
  kF2 = Index(bios::NamedKey::F2),
  kF3 = Index(bios::NamedKey::F3),
  kF4 = Index(bios::NamedKey::F4),
  kF5 = Index(bios::NamedKey::F5),
  kF6 = Index(bios::NamedKey::F6),
  kF7 = Index(bios::NamedKey::F7),
  kF8 = Index(bios::NamedKey::F8),
  kF9 = Index(bios::NamedKey::F9),
  kF10 = Index(bios::NamedKey::F10),
  kF11 = Index(bios::NamedKey::F11),
  kF12 = Index(bios::NamedKey::F12),
};

// Meta counts as Alt, as on the PC's one Alt key.
uint16_t NamedKey(unsigned key, unsigned mods) {
  return bios::NamedKeyPair(static_cast<bios::NamedKey>(key), (mods & kMeta) ? mods | kAlt : mods);
}

// Modifiers from xterm's parameter (1 + bits); 0 or 1 mean none.
unsigned ModsOf(uint16_t parameter) { return parameter > 1 ? parameter - 1u : 0u; }

size_t Emit(InputEvent& event, uint16_t key, size_t used) {
  if (key == 0) {
    event.Kind = InputKind::Nothing;
    return used;
  }
  event.Kind = InputKind::Key;
  event.Key = key;
  return used;
}

size_t Nothing(InputEvent& event, size_t used) {
  event.Kind = InputKind::Nothing;
  return used;
}

// ---- UTF-8 ----------------------------------------------------------------

// One UTF-8 character at bytes[0]: its length in `used` and code point; 0 when more
// bytes are needed, -1 when broken (then `used` is the length of the broken start).
int ReadUtf8(const uint8_t* bytes, size_t count, size_t& used, uint32_t& codePoint) {
  uint8_t lead = bytes[0];
  size_t length;
  uint32_t cp;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    used = 1;
    return -1;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= count) return 0;
    uint8_t b = bytes[i];
    bool ok = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!ok) {
      used = i;
      return -1;
    }
    cp = cp << 6 | (b & 0x3Fu);
  }
  used = length;
  codePoint = cp;
  return 1;
}

// A character typed as UTF-8 is dropped whole. The PC keyboard types nothing beyond
// ASCII without Alt and the keypad, and the program reads every byte above 7Fh as a
// folded key or a mouse code: an accented letter must not choose or cancel.
size_t DecodeUtf8(const uint8_t* bytes, size_t count, bool final, InputEvent& event) {
  size_t used = 0;
  uint32_t cp = 0;
  int r = ReadUtf8(bytes, count, used, cp);
  if (r == 0) return final ? Nothing(event, count) : 0;
  return Nothing(event, used);
}

// ---- Control sequences ------------------------------------------------------

struct Parameters {
  static constexpr unsigned kMax = 8;
  uint16_t Value[kMax] = {};
  unsigned Count = 0;   // parameters seen (an empty one counts as 0), kept beyond kMax
  uint8_t Private = 0;  // '<', '=', '>' or '?' before the first digit
  bool Odd = false;     // a private marker later on, sub-parameters, an intermediate byte

  uint16_t At(unsigned i, uint16_t missing) const {
    return i < Count && i < kMax && Value[i] != 0 ? Value[i] : missing;
  }
};

// Reads parameter and intermediate bytes from bytes[at]; stops at the final byte.
// Returns the index of the final byte, count when the sequence is cut short, or the
// index of a byte that cannot stand in a sequence (negated and less one).
long ReadParameters(const uint8_t* bytes, size_t count, size_t at, Parameters& p,
                    bool dollarIsFinal) {
  bool inSub = false;
  bool started = false;
  for (size_t i = at; i < count; ++i) {
    uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      if (!started) {
        p.Count = 1;
        started = true;
      }
      if (inSub || p.Count > Parameters::kMax) continue;
      uint32_t v = p.Value[p.Count - 1] * 10u + (b - '0');
      p.Value[p.Count - 1] = static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v);
    } else if (b == ';') {
      if (!started) {
        p.Count = 1;
        started = true;
      }
      ++p.Count;
      inSub = false;
    } else if (b == ':') {
      inSub = true;
      p.Odd = true;
    } else if (b >= 0x3C && b <= 0x3F) {
      if (i == at)
        p.Private = b;
      else
        p.Odd = true;
    } else if (b == '$' && dollarIsFinal) {
      return static_cast<long>(i);
    } else if (b >= 0x20 && b <= 0x2F) {
      p.Odd = true;
    } else if (b >= 0x40 && b <= 0x7E) {
      return static_cast<long>(i);
    } else {
      return -static_cast<long>(i) - 1;
    }
  }
  return static_cast<long>(count);
}

size_t MouseEvent(InputEvent& event, unsigned code, unsigned column, unsigned row, bool release,
                  size_t used) {
  if (column == 0 || row == 0) return Nothing(event, used);
  MouseReport& m = event.Mouse;
  m = MouseReport{};
  m.Column = static_cast<uint16_t>(column);
  m.Row = static_cast<uint16_t>(row);
  unsigned button = code & 3;
  if (code & 128) return Nothing(event, used);  // buttons 8 to 11
  if (code & 64) {
    static constexpr MouseAction kWheel[4] = {MouseAction::WheelUp, MouseAction::WheelDown,
                                              MouseAction::WheelLeft, MouseAction::WheelRight};
    m.Action = kWheel[button];
  } else if (code & 32) {
    m.Action = MouseAction::Move;
    m.Button = static_cast<uint8_t>(button);
  } else if (release || button == 3) {
    m.Action = MouseAction::Release;
    m.Button = static_cast<uint8_t>(release ? button : 3);
  } else {
    m.Action = MouseAction::Press;
    m.Button = static_cast<uint8_t>(button);
  }
  event.Kind = InputKind::Mouse;
  return used;
}

// "CSI n ~" and rxvt's "CSI n $", "CSI n ^", "CSI n @".
uint16_t TildeKey(uint16_t code, unsigned mods) {
  unsigned key;
  switch (code) {
    case 1:
    case 7: key = kHome; break;
    case 2: key = kIns; break;
    case 3: key = kDel; break;
    case 4:
    case 8: key = kEnd; break;
    case 5: key = kPgUp; break;
    case 6: key = kPgDn; break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: key = kF1 + (code - 11u); break;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: key = kF6 + (code - 17u); break;
    case 23: key = kF11; break;
    case 24: key = kF12; break;
    // F13-F20, which rxvt, the Linux console and xterm's older keyboards send for
    // Shift+F3 to Shift+F10 (Shift+F1 and Shift+F2 come as F11 and F12).
    case 25:
    case 26:
      key = kF3 + (code - 25u);
      mods |= kShift;
      break;
    case 28:
    case 29:
      key = kF5 + (code - 28u);
      mods |= kShift;
      break;
    case 31:
    case 32:
    case 33:
    case 34:
      key = kF7 + (code - 31u);
      mods |= kShift;
      break;
    default: return 0;
  }
  return NamedKey(key, mods);
}

// The letter finals shared by CSI and SS3: cursor keys, F1-F4, keypad 5.
bool LetterKey(uint8_t final, unsigned& key) {
  switch (final) {
    case 'A': key = kUp; return true;
    case 'B': key = kDown; return true;
    case 'C': key = kRight; return true;
    case 'D': key = kLeft; return true;
    case 'H': key = kHome; return true;
    case 'F': key = kEnd; return true;
    case 'E':
    case 'G': key = kCentre; return true;
    case 'P': key = kF1; return true;
    case 'Q': key = kF2; return true;
    case 'R': key = kF3; return true;
    case 'S': key = kF4; return true;
    default: return false;
  }
}

// rxvt's lower-case cursor letters: Shift after CSI, Ctrl after SS3.
bool RxvtArrow(uint8_t final, unsigned& key) {
  switch (final) {
    case 'a': key = kUp; return true;
    case 'b': key = kDown; return true;
    case 'c': key = kRight; return true;
    case 'd': key = kLeft; return true;
    default: return false;
  }
}

// bytes[at] follows "ESC [". alt: an ESC came before the sequence.
size_t DecodeCsi(const uint8_t* bytes, size_t count, size_t at, bool final, unsigned alt,
                 InputEvent& event) {
  if (at >= count) return final ? Emit(event, alt ? 0 : AltKey('['), at) : 0;
  uint8_t first = bytes[at];

  // The Linux console's F1-F5: "ESC [ [ A" to "ESC [ [ E".
  if (first == '[') {
    if (at + 1 >= count) return final ? Nothing(event, count) : 0;
    uint8_t b = bytes[at + 1];
    if (b >= 'A' && b <= 'E') return Emit(event, NamedKey(kF1 + (b - 'A'), alt), at + 2);
    return Nothing(event, b >= 0x20 && b < 0x7F ? at + 2 : at + 1);
  }

  // The old mouse report: "CSI M" and three bytes, each value + 32.
  if (first == 'M') {
    if (at + 4 > count) return final ? Nothing(event, count) : 0;
    unsigned code = bytes[at + 1] - 32u, column = bytes[at + 2], row = bytes[at + 3];
    if (bytes[at + 1] < 32 || column < 33 || row < 33) return Nothing(event, at + 4);
    return MouseEvent(event, code, column - 32, row - 32, false, at + 4);
  }

  // A control character or a non-ASCII byte right after the introducer: Alt+[ was typed.
  if (first < 0x20 || first >= 0x7F) return Emit(event, alt ? 0 : AltKey('['), at);

  Parameters p;
  long end = ReadParameters(bytes, count, at, p, true);
  if (end < 0) return Nothing(event, static_cast<size_t>(-end - 1));
  if (static_cast<size_t>(end) >= count) return final ? Nothing(event, count) : 0;
  size_t used = static_cast<size_t>(end) + 1;
  uint8_t f = bytes[end];

  if (p.Private == '<') {  // SGR mouse: "CSI < b ; x ; y M" (press, motion) or "m" (release)
    if ((f != 'M' && f != 'm') || p.Count != 3 || p.Odd) return Nothing(event, used);
    return MouseEvent(event, p.Value[0], p.Value[1], p.Value[2], f == 'm', used);
  }
  if (p.Private != 0 || p.Odd) return Nothing(event, used);  // replies, unknown kinds

  unsigned key;
  if (LetterKey(f, key)) {
    if (p.Count > 2 || p.At(0, 1) != 1) return Nothing(event, used);  // "CSI 1;m X" only
    return Emit(event, NamedKey(key, ModsOf(p.At(1, 1)) | alt), used);
  }
  if (RxvtArrow(f, key)) {
    if (p.Count != 0) return Nothing(event, used);
    return Emit(event, NamedKey(key, kShift | alt), used);
  }
  switch (f) {
    case 'Z':  // Shift+Tab
      return Emit(event, alt ? 0 : Pair(0x0F, 0), used);
    case '~':
      if (p.Count == 0 || p.Count > 2) return Nothing(event, used);
      if (p.Count == 1 && p.Value[0] == 200 && !alt) {
        event.Kind = InputKind::PasteStart;
        return used;
      }
      return Emit(event, TildeKey(p.Value[0], ModsOf(p.At(1, 1)) | alt), used);
    case '$':
      if (p.Count != 1) return Nothing(event, used);
      return Emit(event, TildeKey(p.Value[0], kShift | alt), used);
    case '^':
      if (p.Count != 1) return Nothing(event, used);
      return Emit(event, TildeKey(p.Value[0], kCtrl | alt), used);
    case '@':
      if (p.Count != 1) return Nothing(event, used);
      return Emit(event, TildeKey(p.Value[0], kCtrl | kShift | alt), used);
    // st's Ctrl+End, Shift+End and Shift+Home: the screen edits they stand for on output.
    case 'J':
      if (p.Count == 0) return Emit(event, NamedKey(kEnd, kCtrl | alt), used);
      if (p.Count == 1 && p.Value[0] == 2) return Emit(event, NamedKey(kHome, kShift | alt), used);
      return Nothing(event, used);
    case 'K':
      if (p.Count != 0) return Nothing(event, used);
      return Emit(event, NamedKey(kEnd, kShift | alt), used);
    case 'M':  // rxvt's decimal mouse report: "CSI b ; x ; y M"
      if (p.Count != 3 || p.Value[0] < 32) return Nothing(event, used);
      return MouseEvent(event, p.Value[0] - 32u, p.Value[1], p.Value[2], false, used);
    default: return Nothing(event, used);
  }
}

// Keypad keys in application mode, "SS3 x": the characters they type.
uint16_t KeypadKey(uint8_t final) {
  switch (final) {
    case 'M': return Pair(0x1C, 0x0D);
    case 'j': return Pair(0x37, '*');
    case 'k': return Pair(0x4E, '+');
    case 'l': return Pair(0x33, ',');
    case 'm': return Pair(0x4A, '-');
    case 'n': return Pair(0x53, '.');
    case 'o': return Pair(0x35, '/');
    case 'X': return Pair(0x0D, '=');
    default: break;
  }
  if (final >= 'p' && final <= 'y') {
    static constexpr uint8_t kDigitScans[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                0x4C, 0x4D, 0x47, 0x48, 0x49};
    return Pair(kDigitScans[final - 'p'], static_cast<uint8_t>('0' + (final - 'p')));
  }
  return 0;
}

// bytes[at] follows "ESC O".
size_t DecodeSs3(const uint8_t* bytes, size_t count, size_t at, bool final, unsigned alt,
                 InputEvent& event) {
  if (at >= count) return final ? Emit(event, alt ? 0 : AltKey('O'), at) : 0;
  uint8_t first = bytes[at];
  if (!(first >= '0' && first <= '9') && first != ';' && !(first >= 0x40 && first <= 0x7E))
    return Emit(event, alt ? 0 : AltKey('O'), at);  // Alt+Shift+O, then another key

  Parameters p;
  long end = ReadParameters(bytes, count, at, p, false);
  if (end < 0) return Nothing(event, static_cast<size_t>(-end - 1));
  if (static_cast<size_t>(end) >= count) return final ? Nothing(event, count) : 0;
  size_t used = static_cast<size_t>(end) + 1;
  uint8_t f = bytes[end];
  if (p.Private != 0 || p.Odd || p.Count > 2) return Nothing(event, used);
  // Modifiers: "SS3 1;m X" or the older "SS3 m X".
  unsigned mods = ModsOf(p.Count == 2 ? p.At(1, 1) : p.At(0, 1)) | alt;

  unsigned key;
  if (LetterKey(f, key)) return Emit(event, NamedKey(key, mods), used);
  if (RxvtArrow(f, key)) return Emit(event, NamedKey(key, kCtrl | mods), used);
  if (mods != 0) return Nothing(event, used);
  return Emit(event, KeypadKey(f), used);
}

// bytes[0] is ESC.
size_t DecodeEscape(const uint8_t* bytes, size_t count, bool final, InputEvent& event) {
  if (count < 2) return final ? Emit(event, kEscKey, 1) : 0;
  uint8_t b = bytes[1];
  if (b == '[') return DecodeCsi(bytes, count, 2, final, 0, event);
  if (b == 'O') return DecodeSs3(bytes, count, 2, final, 0, event);
  if (b == kEscByte) {
    // rxvt and older xterms send Alt with a cursor or function key as ESC before it.
    if (count < 3) return final ? Emit(event, kEscKey, 1) : 0;
    if (bytes[2] == '[' || bytes[2] == 'O') {
      InputEvent inner;
      size_t used = bytes[2] == '[' ? DecodeCsi(bytes + 1, count - 1, 2, final, kAlt, inner)
                                    : DecodeSs3(bytes + 1, count - 1, 2, final, kAlt, inner);
      if (used == 0) return 0;
      event = inner;
      return used + 1;
    }
    return Emit(event, kEscKey, 1);
  }
  if (b >= 0x20 && b < 0x7F) return Emit(event, AltKey(b), 2);
  if (b >= 0x80) {
    // Alt with a character the PC keyboard has no Alt code for: both are dropped.
    size_t used = 0;
    uint32_t cp = 0;
    int r = ReadUtf8(bytes + 1, count - 1, used, cp);
    if (r == 0) return final ? Nothing(event, count) : 0;
    if (r < 0) return Emit(event, kEscKey, 1);
    return Nothing(event, used + 1);
  }
  // Esc, then Enter, Tab, Backspace (DEL) or another control character of its own: two
  // keys. Typed fast, pasted or read late, the two come in one read, and Esc then Enter
  // must not turn into an Alt key that nothing binds.
  return Emit(event, kEscKey, 1);
}

}  // namespace

size_t DecodeInput(const uint8_t* bytes, size_t count, bool final, InputEvent& event) {
  event = InputEvent{};
  if (count == 0) return 0;
  uint8_t b = bytes[0];
  if (b == kEscByte) return DecodeEscape(bytes, count, final, event);
  if (b == 0x03) {
    event.Kind = InputKind::Break;
    event.Key = kCtrlC;
    return 1;
  }
  if (b < 0x80) return Emit(event, AsciiKey(b), 1);
  return DecodeUtf8(bytes, count, final, event);
}

}  // namespace terminal
