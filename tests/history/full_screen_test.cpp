// The full-screen converter converts as described, and after the end the terminal says
// when the file had been converted before (and how to undo it), or that it cannot be undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/e2e/pty_session.h"

namespace {

// Plays whole sessions of the real binary on a pseudo-terminal and reads what is left on the
// screen after it exits. ConvertOnTheFullScreen types the keys and returns that screen, Unwrapped
// joins its lines, and the tests search the result and compare the roster's bytes. The state
// folder passed in the environment decides whether a second run knows of the first and whether an
// undo is possible.
const std::string kRoster = RosterLine("A01 0001", "Fawnley, P") + RosterLine("A02 0002", "Marsk, A, Jr.");

// The year typed, Enter on the only roster, Enter at the exit prompt; the shell's screen.
std::string ConvertOnTheFullScreen(const std::string& folder, const std::vector<std::string>& environment) {
  // Problems come back as text, not as a failed assertion: the caller's search then misses its
  // message and prints this text with the screen.
  PtySession session{25, 80};
  PtySession::Options o;
  o.Folder = folder;
  o.Environment = environment;
  if (!session.Start(NAMECONV_BINARY, {}, o)) return "not started";
  auto shows = [&](const char* text) {
    return session.WaitUntil([&] { return session.Screen().Dump().find(text) != std::string::npos; });
  };
  // Each key waits for its prompt, so no input is sent ahead of the screen it is meant for.
  if (!shows("Type the two digit year")) return "no year prompt: " + session.Screen().Dump();
  session.Type("94");
  if (!shows("C:\\94*.dat")) return "no picker: " + session.Screen().Dump();
  session.Pump(50);
  session.Type("\r");
  if (!shows("Press <ENTER> to Exit program")) return "no exit prompt: " + session.Screen().Dump();
  session.Type("\r");
  // The messages about history are printed after the full screen closes, so the dump is taken only
  // once the program has ended.
  if (!session.WaitForExit()) return "no end: " + session.Screen().Dump();
  return session.Screen().Dump();
}

// The dump's lines run together where the terminal wrapped them.
std::string Unwrapped(const std::string& dump) {
  std::string s;
  for (char c : dump)
    if (c != '\n') s += c;
  return s;
}

TEST(FullScreenHistory, AFileConvertedBeforeIsConvertedAgainAndTheEndSaysHowToUndoIt) {
  ScratchFolder dir, state;
  dir.Write("94A.DAT", kRoster);
  // Both runs and the undo share this state folder; without it the second run could not know of
  // the first.
  std::vector<std::string> env = {"XDG_STATE_HOME=" + state.Path};
  std::string shell = Unwrapped(ConvertOnTheFullScreen(dir.Path, env));
  EXPECT_NE(shell.find("msg: File - C:\\94A.DAT - has been converted"), std::string::npos) << shell;
  // A first conversion must not claim an earlier one, which also shows that the later match comes
  // from the second run.
  EXPECT_EQ(shell.find("converted before"), std::string::npos) << shell;
  std::string once = dir.Read("94A.DAT");
  ASSERT_NE(once, kRoster);

  shell = Unwrapped(ConvertOnTheFullScreen(dir.Path, env));
  EXPECT_NE(shell.find("msg: File - C:\\94A.DAT - has been converted"), std::string::npos) << shell;
  std::string path = dir.Path + "/94A.DAT";
  EXPECT_NE(shell.find("nameconv: " + path + " had been converted before, on "), std::string::npos) << shell;
  EXPECT_NE(shell.find("; nameconv --undo " + path + " puts back what it was before this conversion"),
            std::string::npos)
      << shell;
  EXPECT_NE(dir.Read("94A.DAT"), once) << "Enter converts, as it always did";
  ProgramRun r = RunCommand({"--undo", "94A.DAT"}, dir.Path, env);
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  // The undo takes back one conversion only: the file returns to its once-converted bytes, not to
  // kRoster.
  EXPECT_EQ(dir.Read("94A.DAT"), once);
}

TEST(FullScreenHistory, WithoutAStateFolderTheEndSaysTheConversionCannotBeUndone) {
  ScratchFolder dir;
  dir.Write("94A.DAT", kRoster);
  // /dev/null is not a directory, so no folder can be made below it, not even by root.
  std::string shell = Unwrapped(ConvertOnTheFullScreen(dir.Path, {"HOME=/dev/null/nohome"}));
  EXPECT_NE(shell.find("msg: File - C:\\94A.DAT - has been converted"), std::string::npos) << shell;
  EXPECT_NE(shell.find("nameconv: " + dir.Path + "/94A.DAT was converted, but it cannot be undone: there is no "
                       "state folder"),
            std::string::npos)
      << shell;
  EXPECT_NE(dir.Read("94A.DAT"), kRoster);
}

}  // namespace
