// Colours or not, and how the terminal erases, from the environment.
#include "platform/host/terminal/terminal_traits.h"

#include <gtest/gtest.h>

namespace {

// Only the name and the NO_COLOR value vary here; the other two arguments stay null. A suffix can
// matter: vt100-am is monochrome like vt100, while xterm-mono loses the colours that xterm has. A
// null name and an empty one both count as a terminal without colours.
TEST(TerminalTraits, ColoursUnlessTheTerminalHasNoneOrTheUserAsksForNone) {
  struct Case {
    const char* Term;
    const char* NoColor;
    bool Mono;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, false},
      {"xterm", nullptr, false},
      {"screen", nullptr, false},
      {"tmux-256color", nullptr, false},
      {"rxvt-unicode", nullptr, false},
      {"linux", nullptr, false},
      {"vt100", nullptr, true},
      {"vt220", nullptr, true},
      {"vt100-am", nullptr, true},
      {"xterm-mono", nullptr, true},
      {"dumb", nullptr, true},
      {nullptr, nullptr, true},
      {"", nullptr, true},
      {"xterm-256color", "1", true},
      {"xterm-256color", "", false},  // an empty NO_COLOR does not count
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminal::ReadTraits(c.Term, c.NoColor, nullptr, nullptr).Mono, c.Mono)
        << (c.Term ? c.Term : "(unset)") << " NO_COLOR=" << (c.NoColor ? c.NoColor : "(unset)");
}

TEST(TerminalTraits, OnlyGnuScreenWithoutBceErasesInTheDefaultColours) {
  EXPECT_TRUE(terminal::ReadTraits("xterm", nullptr, nullptr, nullptr).Bce);
  // The name screen gives false because the third argument is set and the fourth is not. A name
  // that announces bce, or a fourth argument showing that tmux is the inner program, turns the
  // answer back to true.
  EXPECT_FALSE(terminal::ReadTraits("screen", nullptr, "1234.pts-0", nullptr).Bce);
  EXPECT_TRUE(terminal::ReadTraits("screen-bce", nullptr, "1234.pts-0", nullptr).Bce);
  EXPECT_TRUE(terminal::ReadTraits("screen", nullptr, "1234.pts-0", "/tmp/tmux-0/default").Bce)
      << "tmux inside screen: tmux does the erasing";
  EXPECT_TRUE(terminal::ReadTraits("screen", nullptr, nullptr, "/tmp/tmux-0/default").Bce);
}

TEST(TerminalTraits, OnlyRxvtDrawsItsCursorInItsDefaultColours) {
  for (const char* term : {"rxvt-unicode", "rxvt-unicode-256color", "rxvt"})
    EXPECT_TRUE(terminal::ReadTraits(term, nullptr, nullptr, nullptr).CursorInDefaultColours) << term;
  for (const char* term : {"xterm-256color", "screen", "tmux-256color", "linux", "st-256color", ""})
    EXPECT_FALSE(terminal::ReadTraits(term, nullptr, nullptr, nullptr).CursorInDefaultColours) << term;
  // Null is tried apart from the empty name above, since an unset name and an empty one must both
  // give false.
  EXPECT_FALSE(terminal::ReadTraits(nullptr, nullptr, nullptr, nullptr).CursorInDefaultColours);
}

}  // namespace
