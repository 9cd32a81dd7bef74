/*
 * Turns host names into DOS names by two routes. A name that passes IsShortName needs only
 * UpperShortName; for others MakeAliasParts extracts a cleaned base and extension, and
 * ComposeAlias joins them with a number that the caller picks, so uniqueness is the caller's
 * concern. NormalizeDosComponent serves the other direction, bringing a name typed in a DOS path
 * to the same upper-case, NUL-padded form. Nothing is kept between calls.
 */
#include "platform/shared/dos_names.h"


namespace folder {

namespace {

char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c); }

// Whole NUL-terminated texts equal.
bool Same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool SamePrefix3(const char* a, const char* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

void ClearName(DosName& dos) {
  for (char& c : dos.Chars) c = 0;
}

// Length of the well-formed UTF-8 sequence that starts at s (at most n bytes), or 0.
size_t Utf8SequenceLength(const unsigned char* s, size_t n) {
  unsigned char c = s[0];
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    // Keeps the code point at or below U+10FFFF.
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < len) return 0;
  if (s[1] < lo || s[1] > hi) return 0;
  for (size_t i = 2; i < len; ++i)
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  return len;
}

// Appends the DOS form of name[from..to) to out (capacity max), dropping spaces and,
// when dropDots, dots. Stops once out is full.
uint8_t Sanitize(const char* name, size_t from, size_t to, bool dropDots, char* out, uint8_t max) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
  uint8_t n = 0;
  size_t i = from;
  while (i < to && n < max) {
    unsigned char c = s[i];
    if (c == ' ' || (dropDots && c == '.')) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      // The limit is the end of the range, so a sequence cut off there counts as stray bytes, one
      // '_' each.
      size_t len = Utf8SequenceLength(s + i, to - i);
      out[n++] = '_';
      i += len ? len : 1;
      continue;
    }
    out[n++] = IsShortNameChar(c) ? Upper(c) : '_';
    ++i;
  }
  // No NUL is written; the caller has to keep the length.
  return n;
}

}  // namespace

bool IsShortNameChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  for (const char* p = "!#$%&'()-@^_`{}~"; *p; ++p)
    if (static_cast<unsigned char>(*p) == c) return true;
  return false;
}

bool IsShortName(const char* name, size_t length) {
  size_t base = 0;
  while (base < length && name[base] != '.') {
    if (!IsShortNameChar(static_cast<unsigned char>(name[base]))) return false;
    ++base;
  }
  if (base < 1 || base > 8) return false;
  if (base == length) return true;
  size_t ext = length - base - 1;
  // "A." fails here and so needs an alias, although NormalizeDosComponent takes it as "A".
  if (ext < 1 || ext > 3) return false;
  // A second dot is no name character, so "A.B.C" is refused here.
  for (size_t i = base + 1; i < length; ++i)
    if (!IsShortNameChar(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool IsDeviceName(const char* name, size_t length) {
  size_t base = 0;
  while (base < length && name[base] != '.') ++base;
  // One byte more than the longest device name, zeroed, so Same finds a terminator.
  char b[5] = {};
  if (base < 3 || base > 4) return false;
  for (size_t i = 0; i < base; ++i) b[i] = Upper(static_cast<unsigned char>(name[i]));
  if (base == 3) return Same(b, "CON") || Same(b, "NUL") || Same(b, "AUX") || Same(b, "PRN");
  if (SamePrefix3(b, "COM")) return b[3] >= '1' && b[3] <= '4';
  if (SamePrefix3(b, "LPT")) return b[3] >= '1' && b[3] <= '3';
  return false;
}

// Stopping at 12 characters leaves the thirteenth byte as the NUL.
void UpperShortName(const char* name, size_t length, DosName& dos) {
  ClearName(dos);
  for (size_t i = 0; i < length && i < 12; ++i) dos.Chars[i] = Upper(static_cast<unsigned char>(name[i]));
}

void MakeAliasParts(const char* name, size_t length, AliasParts& parts) {
  size_t start = 0;
  while (start < length && name[start] == '.') ++start;
  size_t dot = length;  // the last dot after the leading ones, or none
  // Stops at start, so ".profile" has no dividing dot and becomes base PROFILE without an
  // extension.
  for (size_t i = length; i > start; --i) {
    if (name[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  }
  // "My report.v2.text" gives base MYREPORT, full before the inner dot is reached, and extension
  // TEX.
  parts.BaseLength = Sanitize(name, start, dot, true, parts.Base, 8);
  parts.ExtLength = dot < length ? Sanitize(name, dot + 1, length, true, parts.Ext, 3) : 0;
  if (parts.BaseLength == 0) {
    parts.Base[0] = '_';
    parts.BaseLength = 1;
  }
}

bool ComposeAlias(const AliasParts& parts, uint32_t number, DosName& dos) {
  char digits[10];
  int nd = 0;
  // The nd == 0 test makes number 0 yield one digit. Digits come out lowest first and are written
  // back in reverse below.
  for (uint32_t n = number; n != 0 || nd == 0; n /= 10) digits[nd++] = static_cast<char>('0' + n % 10);
  if (nd > 6) return false;
  // With MYREPORT, TEX and number 12, nd is 2 and keep is 5, giving MYREP~12.TEX. Six digits still
  // leave one base character.
  int keep = 8 - 1 - nd;
  if (keep > parts.BaseLength) keep = parts.BaseLength;
  ClearName(dos);
  int p = 0;
  for (int i = 0; i < keep; ++i) dos.Chars[p++] = parts.Base[i];
  dos.Chars[p++] = '~';
  while (nd > 0) dos.Chars[p++] = digits[--nd];
  if (parts.ExtLength > 0) {
    dos.Chars[p++] = '.';
    for (int i = 0; i < parts.ExtLength; ++i) dos.Chars[p++] = parts.Ext[i];
  }
  return true;
}

bool NormalizeDosComponent(const char* name, size_t length, DosName& dos) {
  ClearName(dos);
  size_t i = 0;
  int p = 0;
  int base = 0;
  for (; i < length && name[i] != '.'; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!IsShortNameChar(c)) return false;
    // Characters past the eighth are dropped but still checked above, so a bad one anywhere
    // refuses the name.
    if (base < 8) dos.Chars[p++] = Upper(c), ++base;
  }
  if (base == 0) return false;
  if (i == length) return true;
  ++i;  // the dot
  int ext = 0;
  for (; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!IsShortNameChar(c)) return false;
    // The dot waits for the first extension character, which is how "NAME." comes out as "NAME".
    if (ext == 0) dos.Chars[p++] = '.';
    if (ext < 3) dos.Chars[p++] = Upper(c);
    ++ext;
  }
  return true;
}

}  // namespace folder
