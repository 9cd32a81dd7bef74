/*
 * Turns four environment strings into three flags by plain text tests, without asking the terminal
 * anything. Throughout, an empty variable counts the same as an unset one.
 */
#include "platform/host/terminal/terminal_traits.h"

#include <cstring>

namespace terminal {
namespace {

bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

bool EndsWith(const char* s, const char* tail) {
  size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::strcmp(s + n - m, tail) == 0;
}

bool StartsWith(const char* s, const char* head) {
  return std::strncmp(s, head, std::strlen(head)) == 0;
}

// Terminals known to have no colours at all.
bool Colourless(const char* term) {
  if (!Set(term)) return true;
  static constexpr const char* kNames[] = {"dumb",  "vt52",  "vt100", "vt102", "vt220",
                                           "vt320", "vt420", "vt510", "vt520"};
  // A name matches whole or up to a '-': "vt100-am" has no colours, while "vt1000" is not taken
  // for a "vt100".
  for (const char* name : kNames)
    if (std::strcmp(term, name) == 0 || (StartsWith(term, name) && term[std::strlen(name)] == '-'))
      return true;
  return EndsWith(term, "-mono") || EndsWith(term, "-m");
}

}  // namespace

TerminalTraits ReadTraits(const char* term, const char* noColor, const char* sty,
                          const char* tmux) {
  TerminalTraits t;
  // NO_COLOR works by being non-empty, so even "0" selects monochrome.
  t.Mono = Set(noColor) || Colourless(term);
  // GNU screen erases with the default colours unless its terminal type says otherwise.
  t.Bce = !(Set(sty) && !Set(tmux) && (term == nullptr || std::strstr(term, "bce") == nullptr));
  t.CursorInDefaultColours = Set(term) && StartsWith(term, "rxvt");
  return t;
}

}  // namespace terminal
