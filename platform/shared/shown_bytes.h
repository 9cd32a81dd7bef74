// How a byte of a name or a field is shown in a line for the user: as itself, or as \xNN
// where a terminal would obey it (control bytes, DEL), a line end would split the line, or
// a backslash would make a name look like one holding such a byte.
#pragma once
#include <cstdint>

enum class ShowRule : uint8_t {
  Name,   // control bytes, DEL and the backslash as \xNN; others (UTF-8 letters) as they are
  Field,  // also bytes beyond ASCII and the quote: for a "quoted" field
};

// Writes the byte's form into out (1 or 4 characters, no terminator); returns how many.
unsigned ShowByte(uint8_t byte, ShowRule rule, char (&out)[4]);
