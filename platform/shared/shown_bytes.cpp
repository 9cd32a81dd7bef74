#include "platform/shared/shown_bytes.h"

unsigned ShowByte(uint8_t byte, ShowRule rule, char (&out)[4]) {
  // The backslash too: else a name holding "\x0A" would read as one with a line end.
  bool hex = byte < 0x20 || byte == 0x7F || byte == '\\';
  if (rule == ShowRule::Field) hex = hex || byte > 0x7F || byte == '"';
  if (!hex) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  static const char kHex[] = "0123456789ABCDEF";
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kHex[byte >> 4];
  out[3] = kHex[byte & 0xF];
  return 4;
}

namespace {

// The length of the well-formed UTF-8 letter at s (n bytes there), 0 when there is none
// or it is one that must not reach a terminal as itself.
size_t LetterLength(const uint8_t* s, size_t n) {
  uint8_t lead = s[0];
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || length > n) return 0;
  for (size_t k = 1; k < length; ++k)
    if (s[k] < 0x80 || s[k] > 0xBF) return 0;
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if ((lead == 0xE0 && s[1] < 0xA0) || (lead == 0xED && s[1] > 0x9F) || (lead == 0xF0 && s[1] < 0x90) ||
      (lead == 0xF4 && s[1] > 0x8F))
    return 0;
  if (lead == 0xC2 && s[1] <= 0x9F) return 0;  // U+0080..U+009F, the C1 controls
  if (lead == 0xE2 && s[1] == 0x80 && s[2] >= 0xAA && s[2] <= 0xAE) return 0;  // U+202A..U+202E
  if (lead == 0xE2 && s[1] == 0x81 && s[2] >= 0xA6 && s[2] <= 0xA9) return 0;  // U+2066..U+2069
  return length;
}

}  // namespace

unsigned ShowNameStep(const char* name, size_t n, size_t& at, char (&out)[4]) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(name) + at;
  if (s[0] < 0x80) {
    ++at;
    return ShowByte(s[0], ShowRule::Name, out);
  }
  size_t length = LetterLength(s, n - at);
  if (length == 0) {
    ++at;
    return ShowByte(s[0], ShowRule::Field, out);  // beyond ASCII: \xNN
  }
  for (size_t k = 0; k < length; ++k) out[k] = static_cast<char>(s[k]);
  at += length;
  return static_cast<unsigned>(length);
}
