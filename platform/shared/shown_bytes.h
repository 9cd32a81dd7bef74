// How a byte of a name or a field is shown in a line for the user: as itself, or as \xNN
// where a terminal would obey it (control bytes, DEL) or a line end would split the line.
#pragma once
#include <cstdint>

enum class ShowRule : uint8_t {
  Name,   // control bytes and DEL as \xNN; other bytes (UTF-8 letters) as they are
  Field,  // also bytes beyond ASCII, the quote and the backslash: for a "quoted" field
};

// Writes the byte's form into out (1 or 4 characters, no terminator); returns how many.
unsigned ShowByte(uint8_t byte, ShowRule rule, char (&out)[4]);
