// How a byte of a name or a field is shown in a line for the user: as itself, or as \xNN
// where a terminal would obey it (control bytes, DEL), a line end would split the line, or
// a backslash would make a name look like one holding such a byte.
#pragma once
#include <cstddef>
#include <cstdint>

enum class ShowRule : uint8_t {
  Name,   // control bytes, DEL and the backslash as \xNN; others (UTF-8 letters) as they are
  Field,  // also bytes beyond ASCII and the quote: for a "quoted" field
};

// Writes the byte's form into out (1 or 4 characters, no terminator); returns how many.
unsigned ShowByte(uint8_t byte, ShowRule rule, char (&out)[4]);

// A name of n bytes shown one step at a time: the step at name[at] is written into out
// (no terminator) and at moves past it; returns how many characters. A well-formed UTF-8
// letter comes out as itself; every other byte beyond ASCII as \xNN, and so do the UTF-8
// forms of the C1 controls (U+0080..U+009F, which a UTF-8 terminal obeys, as an 8-bit one
// obeys a raw 80h..9Fh) and of the marks that turn the direction of the text around
// (U+202A..U+202E, U+2066..U+2069: a name could show as another); ASCII by the Name rule.
unsigned ShowNameStep(const char* name, size_t n, size_t& at, char (&out)[4]);
