// What the environment says about the terminal: colours or not, and how it erases.
#pragma once

namespace terminal {

struct TerminalTraits {
  bool Mono = false;  // no colours (or the user asked for none): the monochrome adapter
  bool Bce = true;    // erasing fills with the current background colour
  // Draws its cursor by reversing the cell in its default colours, whatever the cell's
  // own (rxvt-unicode: black on the program's black in its stock colours).
  bool CursorInDefaultColours = false;
};

// From TERM, NO_COLOR, STY (set inside GNU screen) and TMUX; null for an unset variable.
TerminalTraits ReadTraits(const char* term, const char* noColor, const char* sty, const char* tmux);

}  // namespace terminal
