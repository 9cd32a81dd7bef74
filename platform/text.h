// Length-prefixed text with a declared maximum, the program's only string type.
// Characters are code page 437 bytes; comparisons are byte-wise and case-sensitive.
#pragma once
#include <cstddef>
#include <cstdint>

// Upper-cases "a" to "z" only; every other byte is returned unchanged.
constexpr char UpCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

template <unsigned Max>
struct Text {
  static_assert(Max >= 1 && Max <= 255, "a text holds 0 to 255 characters");
  static constexpr unsigned Capacity = Max;

  uint8_t Length = 0;
  char Chars[Max] = {};

  Text() = default;

  // From a NUL-terminated literal or buffer; keeps the first Max characters.
  Text(const char* s) { Assign(s); }  // NOLINT: implicit on purpose, like a literal

  // From any other text; a longer one keeps its first Max characters.
  template <unsigned M>
  Text(const Text<M>& other) {  // NOLINT: implicit on purpose
    Assign(other.Chars, other.Length);
  }

  template <unsigned M>
  Text& operator=(const Text<M>& other) {
    Assign(other.Chars, other.Length);
    return *this;
  }

  Text& operator=(const char* s) {
    Assign(s);
    return *this;
  }

  void Clear() { Length = 0; }

  void Assign(const char* s, unsigned count) {
    if (count > Max) count = Max;
    // Copy forwards through a temporary so that assigning a slice of itself works.
    char tmp[Max];
    for (unsigned i = 0; i < count; ++i) tmp[i] = s[i];
    for (unsigned i = 0; i < count; ++i) Chars[i] = tmp[i];
    Length = static_cast<uint8_t>(count);
  }

  void Assign(const char* s) {
    unsigned n = 0;
    while (s[n] != '\0' && n < Max) ++n;
    Assign(s, n);
  }

  // Appends one character; dropped when the text is full.
  void Append(char c) {
    if (Length < Max) Chars[Length++] = c;
  }

  void Append(const char* s, unsigned count) {
    for (unsigned i = 0; i < count && Length < Max; ++i) Chars[Length++] = s[i];
  }

  void Append(const char* s) {
    for (unsigned i = 0; s[i] != '\0' && Length < Max; ++i) Chars[Length++] = s[i];
  }

  template <unsigned M>
  void Append(const Text<M>& other) {
    Append(other.Chars, other.Length);
  }

  // Cuts the text to at most n characters.
  void Truncate(unsigned n) {
    if (n < Length) Length = static_cast<uint8_t>(n);
  }

  // 1-based access, as the program's algorithms count positions.
  char At(unsigned pos) const { return Chars[pos - 1]; }
  void SetAt(unsigned pos, char c) { Chars[pos - 1] = c; }

  bool Empty() const { return Length == 0; }
  char Last() const { return Chars[Length - 1]; }

  // Copies the text with a terminating NUL into buf (size bytes); for DOS calls.
  void ToAsciiz(char* buf, unsigned size) const {
    unsigned n = Length < size - 1 ? Length : size - 1;
    for (unsigned i = 0; i < n; ++i) buf[i] = Chars[i];
    buf[n] = '\0';
  }
};

template <unsigned A, unsigned B>
bool operator==(const Text<A>& a, const Text<B>& b) {
  if (a.Length != b.Length) return false;
  for (unsigned i = 0; i < a.Length; ++i)
    if (static_cast<uint8_t>(a.Chars[i]) != static_cast<uint8_t>(b.Chars[i])) return false;
  return true;
}

template <unsigned A, unsigned B>
bool operator!=(const Text<A>& a, const Text<B>& b) {
  return !(a == b);
}

template <unsigned A>
bool operator==(const Text<A>& a, const char* s) {
  unsigned i = 0;
  for (; i < a.Length; ++i)
    if (s[i] == '\0' || a.Chars[i] != s[i]) return false;
  return s[i] == '\0';
}

template <unsigned A>
bool operator!=(const Text<A>& a, const char* s) {
  return !(a == s);
}

// Byte-wise ordering: negative, zero or positive, as the first differing byte decides.
template <unsigned A, unsigned B>
int CompareText(const Text<A>& a, const Text<B>& b) {
  unsigned n = a.Length < b.Length ? a.Length : b.Length;
  for (unsigned i = 0; i < n; ++i) {
    int d = static_cast<int>(static_cast<uint8_t>(a.Chars[i])) -
            static_cast<int>(static_cast<uint8_t>(b.Chars[i]));
    if (d != 0) return d;
  }
  return static_cast<int>(a.Length) - static_cast<int>(b.Length);
}

template <unsigned A>
Text<A> UpCaseText(Text<A> t) {
  for (unsigned i = 0; i < t.Length; ++i) t.Chars[i] = UpCase(t.Chars[i]);
  return t;
}

// The characters from position `from` (1-based), at most `count` of them.
template <unsigned A>
Text<A> CopyText(const Text<A>& t, unsigned from, unsigned count) {
  Text<A> r;
  if (from < 1) from = 1;
  for (unsigned i = from; i <= t.Length && r.Length < count; ++i) r.Append(t.At(i));
  return r;
}
