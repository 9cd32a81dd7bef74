// In a real terminal: the outcome line left on standard output after the end, batch
// conversions equal to the full-screen ones, and the terminals nameconv cannot drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/e2e/pty_session.h"

namespace {

bool ScreenHas(const VtermScreen& screen, const std::string& text) {
  return screen.Dump().find(text) != std::string::npos;
}

int CountOf(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

// The full-screen converter in a pseudo-terminal: the year typed, then `inPicker` typed
// once the picker shows, Enter at the exit prompt.
struct FullScreenRun {
  PtySession Session{25, 80};
  std::string AtExitPrompt;  // the screen before the last Enter
  bool Run(const std::string& folder, const std::string& inPicker,
           const std::vector<std::string>& environment = {}, const std::string& output = "") {
    PtySession::Options o;
    o.Folder = folder;
    o.Environment = environment;
    o.StandardOutput = output;
    if (!Session.Start(NAMECONV_BINARY, {}, o)) return false;
    auto shows = [&](const char* text) {
      return Session.WaitUntil([&] { return ScreenHas(Session.Screen(), text); });
    };
    if (!shows("Type the two digit year")) return false;
    Session.Type("94");
    if (!shows("C:\\94*.dat")) return false;
    Session.Pump(50);
    Session.Type(inPicker);
    if (!shows("Press <ENTER> to Exit program")) return false;
    AtExitPrompt = Session.Screen().Dump();
    Session.Type("\r");
    return Session.WaitForExit();
  }
};

TEST(Outcome, TheOutcomeLineStaysOnStandardOutputOnceAfterTheEnd) {
  ScratchFolder dir;
  dir.Write("94A.DAT", RosterLine("A01 0001", "Fawnley, P"));
  {
    FullScreenRun r;  // standard output is the terminal itself
    ASSERT_TRUE(r.Run(dir.Path, "\r")) << r.Session.Screen().Dump();
    EXPECT_EQ(r.Session.ExitCode(), 0);
    EXPECT_FALSE(r.Session.Screen().AltScreen());
    std::string shell = r.Session.Screen().Dump();
    EXPECT_EQ(CountOf(shell, "msg: File - C:\\94A.DAT - has been converted"), 1) << shell;
  }
  {
    FullScreenRun r;  // nameconv > log: the screen stays on the terminal, the log has the line
    const std::string log = dir.Path + "/../" + dir.Path.substr(dir.Path.rfind('/') + 1) + ".log";
    ASSERT_TRUE(r.Run(dir.Path, "\x1b", {}, log)) << r.Session.Screen().Dump();
    EXPECT_EQ(ReadWhole(log), "msg: File Problem - File has NOT been converted\n");
    std::remove(log.c_str());
  }
  if (access("/dev/full", W_OK) == 0) {
    FullScreenRun r;  // nameconv > /dev/full: the line is lost, and the user is told
    ASSERT_TRUE(r.Run(dir.Path, "\x1b", {}, "/dev/full")) << r.Session.Screen().Dump();
    EXPECT_EQ(r.Session.ExitCode(), 1);
    EXPECT_TRUE(ScreenHas(r.Session.Screen(), "nameconv: write error: No space left on device"))
        << r.Session.Screen().Dump();
  }
}

TEST(Outcome, BatchConvertsByteForByteAsTheFullScreenConverter) {
  // Rosters that reach the corners of the rule: Jr., an over-long line, no line end at
  // the end, text after the roster, a Ctrl-Z, a lone CR, a comma at column 27.
  const std::string overlong =
      "O01 0001  Quillbury, T      07 .287" + std::string(80, '~') + "\r\n";
  const std::vector<std::string> rosters = {
      RosterLine("E01 0823", "Thistlecote,K") + RosterLine("E02 0439", "Marsk, A, Jr.") +
          "     \r\nNotes: Marsk, A\r\n\x1atrailing",
      overlong + "O02 0002  Pellamy, J, Jr.  30 .259",
      "C01 0001  Abcdefghijklmnop, X 12\rC02 0002  Abcdefghijklmnopq, Y 1\r\n",
  };
  ScratchFolder batch;
  std::vector<std::string> names;
  for (size_t i = 0; i < rosters.size(); ++i) {
    names.push_back("94R" + std::to_string(i) + ".DAT");
    batch.Write(names.back(), rosters[i]);
  }
  std::vector<std::string> args = {"--convert"};
  args.insert(args.end(), names.begin(), names.end());
  ProgramRun b = RunCommand(args, batch.Path);
  ASSERT_EQ(b.ExitCode, 0) << b.Out << b.Err;

  for (size_t i = 0; i < rosters.size(); ++i) {
    ScratchFolder one;  // the file alone, so that Enter in the picker chooses it
    one.Write(names[i], rosters[i]);
    FullScreenRun r;
    ASSERT_TRUE(r.Run(one.Path, "\r")) << r.Session.Screen().Dump();
    ASSERT_NE(r.AtExitPrompt.find("has been converted"), std::string::npos) << r.AtExitPrompt;
    EXPECT_NE(one.Read(names[i]), rosters[i]) << "the rule changed nothing: a weak case";
    EXPECT_EQ(batch.Read(names[i]), one.Read(names[i])) << names[i];
  }
}

TEST(Terminals, TermUnsetOrDumbIsRefusedBeforeAnythingElseWithExitCode1) {
  ScratchFolder dir;
  dir.Write("94A.DAT", RosterLine("A01 0001", "Fawnley, P"));
  const std::string roster = dir.Read("94A.DAT");
  for (const char* term : {"TERM=dumb", "TERM", "TERM="}) {
    PtySession s(25, 80);
    PtySession::Options o;
    o.Folder = dir.Path;
    o.Environment = {term};
    ASSERT_TRUE(s.Start(NAMECONV_BINARY, {}, o));
    ASSERT_TRUE(s.WaitForExit()) << term;
    EXPECT_EQ(s.ExitCode(), 1) << term;
    std::string shown = s.Screen().Dump();
    EXPECT_NE(shown.find("nameconv: "), std::string::npos) << term << shown;
    EXPECT_NE(shown.find("--convert, --year"), std::string::npos) << term << shown;
    EXPECT_FALSE(s.Screen().AltScreen()) << term;
    EXPECT_TRUE(SameSettings(s.SettingsBefore(), s.SettingsNow())) << term;
  }
  // The batch mode needs no terminal type.
  ProgramRun r = RunCommand({"-y94", "."}, dir.Path, {"TERM"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "94A.DAT: converted, 1 name field changed\n");
  EXPECT_NE(dir.Read("94A.DAT"), roster);
}

// The picker's frame: every cell of its top row, corners included.
std::string FrameTop(const VtermScreen& screen, int& row) {
  for (row = 1; row <= screen.Rows(); ++row) {
    std::string text = screen.Text(1, row);
    if (text.find("C:\\94*.dat") != std::string::npos) return text;
  }
  return "";
}

TEST(Terminals, WithoutAUtf8LocaleTheFrameIsDrawnInAscii) {
  ScratchFolder dir;
  dir.Write("94A.DAT", RosterLine("A01 0001", "Fawnley, P"));
  struct Case {
    std::vector<std::string> Environment;
    bool Ascii;
  } cases[] = {
      {{"LC_ALL=C"}, true},
      {{"LANG", "LC_ALL=", "LC_CTYPE=POSIX"}, true},
      {{"LANG"}, true},  // no locale at all: the C locale
      {{"LC_ALL=C.UTF-8"}, false},
      {{"LANG=C", "LC_CTYPE=en_US.utf8"}, false},
  };
  for (const Case& c : cases) {
    PtySession s(25, 80);
    PtySession::Options o;
    o.Folder = dir.Path;
    o.Environment = c.Environment;
    ASSERT_TRUE(s.Start(NAMECONV_BINARY, {}, o));
    ASSERT_TRUE(s.WaitForText(3, "Type the two digit year"));
    s.Type("94");
    ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "C:\\94*.dat"); }));
    s.Pump(100);
    int row = 0;
    std::string top = FrameTop(s.Screen(), row);
    size_t first = top.find_first_not_of(' '), last = top.find_last_not_of(' ');
    ASSERT_NE(first, std::string::npos) << s.Screen().Dump();
    std::string all = s.Screen().Dump();
    bool ascii = true;
    for (unsigned char ch : all) ascii = ascii && ch < 0x80;
    EXPECT_EQ(ascii, c.Ascii) << c.Environment[0] << "\n" << all;
    if (c.Ascii) {
      EXPECT_EQ(top[first], '+') << top;
      EXPECT_EQ(top[last], '+') << top;
      EXPECT_TRUE(top[first + 1] == '=' || top[first + 1] == '-') << top;
      EXPECT_TRUE(s.Screen().Text(static_cast<int>(first) + 1, row + 1, 1) == "|") << all;
    }
    s.Type("\x1b");
    ASSERT_TRUE(
        s.WaitUntil([&] { return ScreenHas(s.Screen(), "Press <ENTER> to Exit program"); }));
    s.Type("\r");
    ASSERT_TRUE(s.WaitForExit());
  }
}

}  // namespace
