// Fixed-width text fields, the last position of a character, decimal number text.
#include "screen/fields.h"

Text<255> JustifyLeft(const Text<255>& text, uint8_t width, char fill) {
  Text<255> result;
  for (unsigned i = 0; i < width; ++i) result.Chars[i] = fill;
  result.Length = width;
  unsigned n = text.Length < width ? text.Length : width;
  for (unsigned i = 0; i < n; ++i) result.Chars[i] = text.Chars[i];
  return result;
}

Text<255> JustifyRight(const Text<255>& text, uint8_t width, char fill) {
  Text<255> result;
  for (unsigned i = 0; i < width; ++i) result.Chars[i] = fill;
  result.Length = width;
  if (text.Length <= width) {
    unsigned start = width - text.Length;
    for (unsigned i = 0; i < text.Length; ++i) result.Chars[start + i] = text.Chars[i];
  } else {
    // Too long for the field: the start of the text is kept, not its end.
    for (unsigned i = 0; i < width; ++i) result.Chars[i] = text.Chars[i];
  }
  return result;
}

uint8_t LastPosOf(char c, const Text<255>& text) {
  for (uint8_t pos = text.Length; pos > 0; --pos)
    if (text.Chars[pos - 1] == c) return pos;
  return 0;
}

namespace {

// Digits come by repeated subtraction of powers of ten: a 16-bit target has no 32-bit
// divide instruction.
constexpr uint32_t kPowers[] = {1000000000u, 100000000u, 10000000u, 1000000u, 100000u,
                                10000u,      1000u,      100u,      10u,      1u};

}  // namespace

Text<255> NumberText(int32_t value) {
  Text<255> result;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    result.Append('-');
    magnitude = 0u - magnitude;  // also right for the most negative value
  }
  bool started = false;
  for (uint32_t power : kPowers) {
    char digit = '0';
    while (magnitude >= power) {
      magnitude -= power;
      ++digit;
    }
    if (digit != '0' || started || power == 1) {
      result.Append(digit);
      started = true;
    }
  }
  return result;
}
