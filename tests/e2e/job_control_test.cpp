// Job control as a shell drives it: Ctrl-Z stops the program, `bg` continues it behind the
// shell, `fg` gives it the terminal back. A shell sends no SIGCONT at `fg` to a job that
// is already running: the program must see for itself that it is in front again.
#include <signal.h>

#include "tests/e2e/converter_session.h"

namespace {

using namespace e2e;

bool ScreenHas(const VtermScreen& screen, const std::string& text) {
  return screen.Dump().find(text) != std::string::npos;
}

enum class Wait { YearField, Picker, ExitPrompt };

class StopBgFg : public testing::TestWithParam<Wait> {};

// Ctrl-Z, then `bg`, then `fg`, at each of the program's three waits: the whole frame is
// back at once, with no key typed, and the wait goes on taking keys.
TEST_P(StopBgFg, RedrawsTheFrameAndTakesKeys) {
  const Wait where = GetParam();
  Converter r(25, 80, {}, "", true);
  ASSERT_TRUE(r.Shows(3, kTitle3)) << r.Screen().Dump();
  std::function<bool()> shown;
  if (where == Wait::YearField) {
    r.Session.Type("9");
    ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(1, 4, 1) == "9"; })) << r.Screen().Dump();
    shown = [&] { return ScreenHas(r.Screen(), kTitle3) && r.Text(1, 4, 1) == "9"; };
  } else {
    r.UpToThePicker();
    shown = [&] { return r.Highlighted(1) && ScreenHas(r.Screen(), kTitle3); };
  }
  if (where == Wait::ExitPrompt) {
    r.Session.Type("\x1b[B\r");
    ASSERT_TRUE(r.Shows(7, kExitPrompt, 1)) << r.Screen().Dump();
    shown = [&] {
      return ScreenHas(r.Screen(), "has been converted") && ScreenHas(r.Screen(), kExitPrompt);
    };
  }
  r.Session.Pump(100);

  r.Session.Type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(r.Session.WaitUntil([&] { return !r.Screen().AltScreen(); })) << "stopped";
  r.Session.ShellTakesTerminal();
  r.Session.Signal(SIGCONT);  // bg
  r.Session.Pump(300);
  EXPECT_FALSE(r.Screen().AltScreen()) << "the shell keeps the terminal while the job runs behind";
  EXPECT_EQ(r.Session.SttySaved(), r.Session.SttyBefore());
  r.Session.ProgramTakesTerminal();  // fg: no SIGCONT, the job is running
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Screen().AltScreen() && shown(); }, 3000))
      << "the frame, with no key typed\n"
      << r.Screen().Dump();
  EXPECT_EQ(r.Screen().MouseMode(), 3);

  switch (where) {
    case Wait::YearField:
      r.Session.Type("4");
      ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
      r.Session.Type("\x1b");
      r.EndAtTheExitPrompt();
      r.Folder.ExpectUntouched();
      break;
    case Wait::Picker:
      r.Session.Type("\x1b[B");
      ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
      r.Session.Type("\x1b");
      r.EndAtTheExitPrompt();
      r.Folder.ExpectUntouched();
      break;
    case Wait::ExitPrompt:
      r.Session.Type("\r");
      ASSERT_TRUE(r.Session.WaitForExit()) << r.Screen().Dump();
      EXPECT_EQ(r.Session.ExitCode(), 0);
      EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
      break;
  }
  r.ExpectTerminalGivenBack();
}

INSTANTIATE_TEST_SUITE_P(AtEachWait, StopBgFg,
                         testing::Values(Wait::YearField, Wait::Picker, Wait::ExitPrompt),
                         [](const testing::TestParamInfo<Wait>& i) {
                           return i.param == Wait::YearField ? "YearField"
                                  : i.param == Wait::Picker  ? "Picker"
                                                             : "ExitPrompt";
                         });

}  // namespace
