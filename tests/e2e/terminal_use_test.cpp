// The converter tried as a new user tries it: low terminals, keys that a PC keyboard
// cannot type, clicks and Ctrl-C at odd moments, signals, job control, an idle program.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

#include "tests/e2e/converter_session.h"
#include "tests/e2e/ending_signals.h"

namespace {

using namespace e2e;

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool ScreenHas(const VtermScreen& screen, const std::string& text) {
  return screen.Dump().find(text) != std::string::npos;
}

long MonotonicMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000;
}

// Wall-clock seconds, as strace stamps its lines.
double WallSeconds() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The full-form window wherever the screen's height puts it: the row of its path line.
int WindowTop(const VtermScreen& screen) {
  for (int row = 1; row <= screen.Rows(); ++row)
    if (screen.Text(15, row, 10) == "C:\\94*.dat") return row;
  return 0;
}

// Entry n of three (LEAGUE, 94ALPHA.DAT, 94BRAVO.DAT) below a window at `top` is
// highlighted, and no other.
bool HighlightedBelow(const VtermScreen& screen, int top, int n) {
  for (int entry = 1; entry <= 3; ++entry) {
    bool on = screen.Cell(14, top + entry).Bg == 3 && screen.Cell(66, top + entry).Bg == 3;
    if (on != (entry == n)) return false;
  }
  return true;
}

// On terminals of 10 to 13 rows the picker takes keys and mouse movements as on 25.
TEST(TerminalUse, LowTerminalsTakeKeysAndTheMouse) {
  for (int rows : {10, 12, 13}) {
    SCOPED_TRACE(testing::Message() << "80x" << rows);
    Converter r(rows);
    ASSERT_TRUE(r.Shows(3, "Type the two digit year")) << r.Screen().Dump();
    r.Session.Type("94");
    int top = 0;
    ASSERT_TRUE(r.Session.WaitUntil([&] {
      top = WindowTop(r.Screen());
      return top > 0 && HighlightedBelow(r.Screen(), top, 1);
    })) << r.Screen().Dump();
    r.Session.MouseMove(40, 4);  // where the real pointer is
    r.Session.Pump(50);
    r.Session.MouseMove(40, 7);  // three rows down: one "moved down"
    ASSERT_TRUE(r.Session.WaitUntil([&] { return HighlightedBelow(r.Screen(), top, 2); }))
        << r.Screen().Dump();
    r.Session.MouseMove(40, 6);  // one row up: one "moved up"
    ASSERT_TRUE(r.Session.WaitUntil([&] { return HighlightedBelow(r.Screen(), top, 1); }))
        << r.Screen().Dump();
    r.Session.Type("\x1b[B");
    ASSERT_TRUE(r.Session.WaitUntil([&] { return HighlightedBelow(r.Screen(), top, 2); }))
        << r.Screen().Dump();
    r.Session.Type("\r");
    ASSERT_TRUE(r.Session.WaitUntil([&] { return ScreenHas(r.Screen(), "has been converted"); }))
        << r.Screen().Dump();
    ASSERT_TRUE(r.Session.WaitUntil([&] { return ScreenHas(r.Screen(), kExitPrompt); }));
    r.Session.Type("\r");
    ASSERT_TRUE(r.Session.WaitForExit());
    EXPECT_EQ(r.Session.ExitCode(), 0);
    EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
    EXPECT_EQ(r.Folder.File("94BRAVO.DAT"), kOtherRoster);
  }
}

// Accented letters, which would read as codes 80h and above (a grave 85h is a left
// click, a diaeresis 84h a right one), do nothing anywhere; xterm's "meta sends escape"
// is saved and switched on at the start and put back at the end, so that its Alt keys
// arrive as Alt keys and not as such letters.
TEST(TerminalUse, AccentedLettersDoNothing) {
  Converter r;
  ASSERT_TRUE(r.Shows(3, kTitle3));
  r.Session.Type("\xc3\xa0\xc3\xa4\xc3\xa9");
  r.Session.Pump(200);
  EXPECT_EQ(r.Text(1, 4, 4), "  . ") << "the year field took nothing";
  r.UpToThePicker();
  for (const char* letter : {"\xc3\xa0", "\xc3\xa4", "\xc3\xa9", "\xc3\xa2"}) {
    r.Session.Type(letter);
    r.Session.Pump(250);
    EXPECT_EQ(r.Text(15, 5, 11), "C:\\94*.dat\u2500") << "neither entered nor left\n"
                                                      << r.Screen().Dump();
    EXPECT_TRUE(r.Highlighted(1)) << "not moved";
    EXPECT_FALSE(r.Session.Exited());
  }
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
  r.ExpectTerminalGivenBack();

  const std::string& sent = r.Session.Received();
  size_t on = sent.find("\x1b[?1036s\x1b[?1036h");
  ASSERT_NE(on, std::string::npos) << "saved, then switched on";
  EXPECT_LT(on, sent.find("Valdorik")) << "before the first frame";
  size_t back = sent.rfind("\x1b[?1036r");
  ASSERT_NE(back, std::string::npos) << "put back as it was";
  EXPECT_GT(back, sent.rfind("\x1b[?1036h"));
}

// A click sent together with the year (a paste, or a click right before typing) is over
// when the picker opens: the picker waits for its own keys.
TEST(TerminalUse, AClickPastedWithTheYearDoesNothingInThePicker) {
  for (int button : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "button " << button);
    Converter r;
    ASSERT_TRUE(r.Shows(3, kTitle3));
    const std::string at = std::to_string(button) + ";40;12";
    r.Session.Type("94\x1b[<" + at + "M\x1b[<" + at + "m");
    ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
    r.Session.Pump(400);
    EXPECT_EQ(r.Text(15, 5, 11), "C:\\94*.dat\u2500") << r.Screen().Dump();
    EXPECT_TRUE(r.Highlighted(1));
    r.Session.Type("\x1b[B");
    ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
    r.Session.Type("\r");
    ASSERT_TRUE(r.Shows(5, "msg: File - C:\\94ALPHA.DAT - has been converted", 1))
        << r.Screen().Dump();
    r.EndAtTheExitPrompt();
    EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
  }
}

// A full disk stops the program with the run-time error report: once on the terminal
// when standard output is the terminal; once there and once in the file when it is not.
TEST(TerminalUse, TheRunTimeErrorReportIsWrittenOnceOnTheTerminal) {
  std::string out;
  if (system("unshare -Urm sh -c 'mount -t tmpfs tmpfs /mnt' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no user and mount namespaces here (unshare -Urm, tmpfs)";
  std::string roster;
  for (int i = 0; i < 200; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "A%03d 0412  Quillbury, T      07 .287\r\n", i);
    roster += line;
  }
  for (bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "standard output to a file" : "standard output the terminal");
    Season place;
    WriteFile(place.Path + "/old.bin", roster);
    mkdir((place.Path + "/mnt").c_str(), 0755);
    // 12 KiB of tmpfs: the roster takes two of its three pages, the new one needs two.
    WriteFile(
        place.Path + "/run.sh",
        std::string("mount -t tmpfs -o size=12k tmpfs mnt; cp old.bin mnt/94A.DAT; cd mnt; ") +
            "set +e; " + NAMECONV_BINARY + (redirected ? " > ../out.txt" : "") +
            "; echo $? > ../rc; cp 94A.DAT ../after.bin");
    PtySession s(25, 80);
    PtySession::Options o;
    o.Folder = place.Path;
    ASSERT_TRUE(s.Start("/usr/bin/unshare", {"-Urm", "/bin/sh", "-e", "run.sh"}, o));
    ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), kTitle3); })) << s.Screen().Dump();
    s.Type("94");
    ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "94A.DAT"); })) << s.Screen().Dump();
    s.Pump(50);
    s.Type("\r");
    ASSERT_TRUE(s.WaitForExit()) << s.Screen().Dump();
    EXPECT_EQ(ReadFile(place.Path + "/rc"), "101\n");
    EXPECT_EQ(Occurrences(s.Screen().Dump(), "Runtime error 101 at "), 1) << s.Screen().Dump();
    if (redirected) {
      EXPECT_EQ(Occurrences(ReadFile(place.Path + "/out.txt"), "Runtime error 101 at "), 1);
    }
    EXPECT_EQ(ReadFile(place.Path + "/after.bin"), roster) << "the old roster kept";
    EXPECT_FALSE(s.Screen().AltScreen());
  }
}

// Ctrl-C ends the program with 255 wherever it waits, the file untouched, and "^C" stays
// on the terminal that the user gets back.
TEST(TerminalUse, CtrlCLeavesCaretCOnTheRestoredTerminal) {
  enum Where { YearField, Picker, NoFilesNote, ExitPrompt };
  for (Where where : {YearField, Picker, NoFilesNote, ExitPrompt}) {
    SCOPED_TRACE(testing::Message() << "place " << where);
    Converter r;
    ASSERT_TRUE(r.Shows(3, kTitle3));
    if (where == Picker || where == ExitPrompt) r.UpToThePicker();
    if (where == NoFilesNote) {
      (void)!system(("rm -rf '" + r.Folder.Path + "/LEAGUE'").c_str());  // nothing to list
      r.Session.Type("93");
      ASSERT_TRUE(r.Session.WaitUntil([&] { return ScreenHas(r.Screen(), "No files"); }))
          << r.Screen().Dump();
    }
    if (where == ExitPrompt) {
      r.Session.Type("\x1b");
      ASSERT_TRUE(r.Session.WaitUntil([&] { return ScreenHas(r.Screen(), kExitPrompt); }));
    }
    r.Session.Pump(50);
    r.Session.Type("\x03");
    ASSERT_TRUE(r.Session.WaitForExit()) << r.Screen().Dump();
    EXPECT_EQ(r.Session.ExitCode(), 255);
    r.ExpectTerminalGivenBack();
    EXPECT_EQ(Occurrences(r.Screen().Dump(), "^C"), 1) << r.Screen().Dump();
    EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kRoster);
    EXPECT_EQ(r.Folder.File("94BRAVO.DAT"), kOtherRoster);
  }
}

// A held left button chooses again and again (the picker enters the folder and leaves it
// five times a second) and takes no key meanwhile. Keys typed then must not hide what
// comes after them: the release stops the choosing, and Ctrl-C still ends the program.
TEST(TerminalUse, KeysTypedWhileTheButtonIsHeldHideNeitherTheReleaseNorCtrlC) {
  Converter r;
  r.UpToThePicker();
  r.Session.MousePress(0, 40, 12);
  r.Session.Pump(300);
  r.Session.Type(std::string(100, 'a'));
  r.Session.MouseRelease(0, 40, 12);
  r.Session.Pump(600);  // a choice under way when the release came is finished
  const size_t settled = r.Session.BytesReceived();
  r.Session.Pump(800);
  EXPECT_EQ(r.Session.BytesReceived(), settled) << "still choosing after the release";
  r.Session.Type("\x03");
  ASSERT_TRUE(r.Session.WaitForExit()) << "Ctrl-C not seen";
  EXPECT_EQ(r.Session.ExitCode(), 255);
  r.ExpectTerminalGivenBack();
  r.Folder.ExpectUntouched();
}

// Every signal that ends the program, sent while the picker is open: the terminal as it
// was (modes, cursor, `stty -g`), the program ended by that signal, the files untouched.
class EndingSignalInThePicker : public testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignalInThePicker, GivesTheTerminalBackAsItWas) {
  Converter r;
  r.UpToThePicker();
  r.Session.Signal(GetParam().Number);
  ASSERT_TRUE(r.Session.WaitForExit());
  EXPECT_EQ(r.Session.ExitSignal(), GetParam().Number);
  r.ExpectTerminalGivenBack();
  r.Folder.ExpectUntouched();
}

INSTANTIATE_TEST_SUITE_P(TerminalUse, EndingSignalInThePicker, testing::ValuesIn(EndingSignals()),
                         SignalTestName);

// Ctrl-Z stops the program as it stops any other: the terminal is given back while it is
// stopped, and `fg` brings it back with its whole frame, at once.
TEST(TerminalUse, CtrlZStopsAndFgRedrawsTheFrame) {
  Converter r(25, 80, {}, "", true);
  r.UpToThePicker();
  r.Session.Type("\x1a");
  ASSERT_TRUE(r.Session.WaitUntil([&] { return !r.Screen().AltScreen(); })) << "not stopped";
  r.Session.ShellTakesTerminal();
  r.Session.Pump(100);
  EXPECT_FALSE(r.Session.Exited());
  EXPECT_EQ(r.Screen().MouseMode(), 0);
  EXPECT_TRUE(r.Screen().CursorVisible());
  EXPECT_EQ(r.Session.SttySaved(), r.Session.SttyBefore()) << "the shell's settings while stopped";
  r.Session.ProgramTakesTerminal();  // fg
  r.Session.Signal(SIGCONT);
  ASSERT_TRUE(r.Session.WaitUntil(
      [&] { return r.Screen().AltScreen() && r.Highlighted(1) && ScreenHas(r.Screen(), kTitle3); },
      2000))
      << "the frame, with no key typed\n"
      << r.Screen().Dump();
  EXPECT_EQ(r.Screen().MouseMode(), 3);
  r.Session.Type("\x1b[B");
  ASSERT_TRUE(r.WaitHighlighted(2));
  r.Session.Type("\r");
  ASSERT_TRUE(r.Shows(5, "has been converted")) << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
  r.ExpectTerminalGivenBack();
}

// Stopped, continued in the background (`bg`) while the user types at the shell, then
// brought back (`fg`): the program leaves the shell's input alone and shows its whole
// frame at once, with no key typed.
TEST(TerminalUse, BgThenFgRedrawsTheFrameAtOnce) {
  Converter r(25, 80, {}, "", true);
  r.UpToThePicker();
  r.Session.Signal(SIGTSTP);
  ASSERT_TRUE(r.Session.WaitUntil([&] { return !r.Screen().AltScreen(); }));
  r.Session.ShellTakesTerminal();
  r.Session.Signal(SIGCONT);  // bg
  r.Session.Pump(200);
  r.Session.Type("fg\r");  // typed at the shell
  r.Session.Pump(200);
  EXPECT_EQ(r.Session.ShellReadsInput(), "fg\n");
  EXPECT_FALSE(r.Screen().AltScreen());
  EXPECT_EQ(r.Session.SttySaved(), r.Session.SttyBefore());
  r.Session.ProgramTakesTerminal();  // fg
  r.Session.Signal(SIGCONT);
  ASSERT_TRUE(r.Session.WaitUntil(
      [&] { return r.Screen().AltScreen() && r.Highlighted(1) && ScreenHas(r.Screen(), kTitle3); },
      2000))
      << "the frame, with no key typed\n"
      << r.Screen().Dump();
  r.Session.Type("\x1b[B");
  ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
  r.ExpectTerminalGivenBack();
}

// Started in the background ("nameconv &"): the terminal stays the shell's, its settings
// and input untouched, until `fg` brings the program to the front, which then runs as usual.
TEST(TerminalUse, StartedInTheBackgroundItWaitsForFg) {
  Converter r(25, 80, {}, "", true, true);
  r.Session.Pump(500);
  EXPECT_FALSE(r.Session.Exited());
  EXPECT_FALSE(r.Screen().AltScreen()) << "took the shell's terminal";
  EXPECT_FALSE(ScreenHas(r.Screen(), kTitle1)) << r.Screen().Dump();
  EXPECT_EQ(r.Session.SttySaved(), r.Session.SttyBefore());
  r.Session.Type("fg\r");  // typed at the shell
  r.Session.Pump(200);
  EXPECT_EQ(r.Session.ShellReadsInput(), "fg\n");
  r.Session.ProgramTakesTerminal();  // fg
  r.Session.Signal(SIGCONT);
  r.UpToThePicker();
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
  r.ExpectTerminalGivenBack();
}

// The screen's rows, their ends trimmed, joined by one space: a message wrapped at words.
std::string Joined(const VtermScreen& screen) {
  std::string all;
  for (int row = 1; row <= screen.Rows(); ++row) {
    std::string text = screen.Text(1, row);
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) all += (all.empty() ? "" : " ") + text;
  }
  return all;
}

// Made smaller than 80 by 10 while the picker is open, the terminal shows the size
// message that the start-up gives instead of a cut frame; big enough again, the whole
// screen is back, and the picker takes keys as before.
TEST(TerminalUse, TooSmallATerminalShowsTheSizeMessageUntilItFitsAgain) {
  const struct {
    int Rows, Columns;
  } sizes[] = {{8, 80}, {25, 60}, {5, 30}};
  Converter r;
  r.UpToThePicker();
  int highlighted = 1;
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.Columns << "x" << size.Rows);
    r.Session.Resize(size.Rows, size.Columns);
    const std::string message = "nameconv: the terminal must be at least 80 columns by 10 rows; it is " +
                                std::to_string(size.Columns) + " by " + std::to_string(size.Rows);
    if (size.Rows >= 5 && size.Columns >= 30) {
      ASSERT_TRUE(r.Session.WaitUntil([&] { return Joined(r.Screen()) == message; }))
          << Joined(r.Screen());
    }
    r.Session.Resize(25, 80);
    ASSERT_TRUE(r.Session.WaitUntil([&] {
      return ScreenHas(r.Screen(), kTitle1) && ScreenHas(r.Screen(), kTitle3) &&
             r.Highlighted(highlighted) && r.Text(15, 5, 10) == "C:\\94*.dat";
    })) << "the whole screen again\n"
        << r.Screen().Dump();
    r.Session.Type("\x1b[B");
    highlighted = std::min(highlighted + 1, 3);  // three entries
    ASSERT_TRUE(r.WaitHighlighted(highlighted)) << r.Screen().Dump();
  }
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

// A roster that cannot be rewritten gets the problem line on the screen; once the
// terminal is given back, the reason follows, as a batch line would give it.
void ExpectReasonAfterTheEnd(Converter& r, const std::string& reason) {
  r.UpToThePicker();
  r.Session.Type("\x1b[B\r");
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  EXPECT_FALSE(ScreenHas(r.Screen(), reason)) << "not on the program's screen";
  r.EndAtTheExitPrompt();
  EXPECT_TRUE(ScreenHas(r.Screen(), reason)) << r.Screen().Dump();
  EXPECT_TRUE(ScreenHas(r.Screen(), kProblem)) << r.Screen().Dump();
  EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kRoster);
}

TEST(TerminalUse, AReadOnlyRosterIsExplainedAfterTheEnd) {
  Converter r;
  ASSERT_EQ(chmod((r.Folder.Path + "/94ALPHA.DAT").c_str(), 0444), 0);
  ExpectReasonAfterTheEnd(r, "nameconv: 94ALPHA.DAT: not converted: it is read-only (error 5)");
}

TEST(TerminalUse, ARosterTooLargeToHoldIsExplainedAfterTheEnd) {
  Converter r;
  std::string big = kRoster;
  const std::string line(78, 'x');
  while (big.size() <= (17u << 20)) big += line + "\r\n";  // beyond the 16 MiB heap
  WriteFile(r.Folder.Path + "/94ALPHA.DAT", big);
  r.UpToThePicker();
  r.Session.Type("\x1b[B\r");
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  EXPECT_TRUE(ScreenHas(r.Screen(),
                        "nameconv: 94ALPHA.DAT: not converted: too large: the text after the roster "))
      << r.Screen().Dump();
  EXPECT_TRUE(r.Folder.File("94ALPHA.DAT") == big) << "untouched";
}

TEST(TerminalUse, AFolderThatCannotBeWrittenIsExplainedAfterTheEnd) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder: run as another user";
  Converter r;
  ASSERT_EQ(chmod(r.Folder.Path.c_str(), 0555), 0);
  ExpectReasonAfterTheEnd(r, "nameconv: 94ALPHA.DAT: not converted: its folder cannot be written (error 5)");
  chmod(r.Folder.Path.c_str(), 0755);
}

// Enter on a file whose DOS path would be longer than DOS takes is refused, with the
// PC's tone (the terminal's bell) so that the user knows the key was read.
TEST(TerminalUse, APathTooLongForDosRingsTheBell) {
  Converter r;
  const char* levels[] = {"LEVELONE", "LEVELTWO", "LEVELTRE", "LEVELFOR",
                          "LEVELFIV", "LEVELSIX", "LEVELSVN", "AB"};
  std::string dir = r.Folder.Path;
  for (const char* level : levels) {
    dir += std::string("/") + level;
    mkdir(dir.c_str(), 0755);
  }
  // C:\LEVELONE\...\LEVELSVN\AB\ has 69 characters: with its 12 the file's path has 81.
  WriteFile(dir + "/94LONGER.DAT", kRoster);
  r.UpToThePicker();
  r.Session.Type("\x1b[B");  // LEVELONE, after LEAGUE
  ASSERT_TRUE(r.WaitHighlighted(2));
  for (int i = 0; i < 8; ++i) {
    r.Session.Type("\r");
    const std::string next = i + 1 < 8 ? levels[i + 1] : "94LONGER.DAT";
    ASSERT_TRUE(r.Session.WaitUntil([&] {
      return r.Text(15, 7, static_cast<int>(next.size())) == next && r.Highlighted(1);
    })) << next
        << "\n"
        << r.Screen().Dump();
    r.Session.Type("\x1b[B");
    ASSERT_TRUE(r.WaitHighlighted(2));
  }
  r.Session.Pump(50);
  const int bells = r.Screen().Bells();
  r.Session.Type("\r");
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Screen().Bells() > bells; }, 2000))
      << "refused without a sound";
  r.Session.Pump(300);
  EXPECT_EQ(r.Screen().Bells(), bells + 1);
  EXPECT_TRUE(r.Highlighted(2)) << "still in the picker\n" << r.Screen().Dump();
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  EXPECT_EQ(ReadFile(dir + "/94LONGER.DAT"), kRoster);
}

// Waiting for a key, the program sleeps: over three idle seconds at the year prompt, in
// the picker and at the exit prompt it makes a handful of system calls (it made about
// 500 when it polled every 10 ms), and a key typed afterwards is still taken at once.
TEST(TerminalUse, AnIdleProgramMakesAlmostNoSystemCalls) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace here";
  Season folder;
  char traceName[] = "/tmp/nameconv-idle-XXXXXX";
  int fd = mkstemp(traceName);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string trace = traceName;
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = folder.Path;
  o.Environment = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak check cannot run traced
  ASSERT_TRUE(s.Start("/usr/bin/strace", {"-qq", "-ttt", "-o", trace, NAMECONV_BINARY}, o));

  struct Window {
    const char* Where;
    double From, To;
  };
  std::vector<Window> windows;
  auto idle = [&](const char* where) {
    s.Pump(300);  // what follows the last key is done
    double from = WallSeconds();
    s.Pump(3000);
    windows.push_back({where, from, WallSeconds()});
  };

  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), kTitle3); })) << s.Screen().Dump();
  idle("year prompt");
  s.Type("94");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().Cell(15, 6).Bg == 3; })) << s.Screen().Dump();
  idle("picker");
  // After the idle time, Down, then after a pause Up: the quicker of the two answers is
  // far from the second that an idle wait may last.
  long fastest = 1L << 30;
  for (int row : {7, 6}) {
    long typed = MonotonicMs();
    s.Type(row == 7 ? "\x1b[B" : "\x1b[A");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().Cell(15, row).Bg == 3; }));
    fastest = std::min(fastest, MonotonicMs() - typed);
    s.Pump(1500);
  }
  EXPECT_LT(fastest, 500) << "ms for a key after the idle time";
  s.Type("\x1b[B");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().Cell(15, 7).Bg == 3; }));
  s.Pump(2600);
  s.Type("\x1b[<0;40;12M\x1b[<0;40;12m");  // a quick click after an idle spell counts
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "has been converted"); }))
      << s.Screen().Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), kExitPrompt); }));
  idle("exit prompt");
  s.Type("\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_EQ(folder.File("94ALPHA.DAT"), kConverted);

  std::istringstream lines(ReadFile(trace));
  std::vector<int> counts(windows.size(), 0);
  for (std::string line; std::getline(lines, line);) {
    double at = std::atof(line.c_str());
    for (size_t i = 0; i < windows.size(); ++i)
      if (at >= windows[i].From && at <= windows[i].To) ++counts[i];
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    std::printf("system calls in %.1f idle seconds at the %s: %d\n",
                windows[i].To - windows[i].From, windows[i].Where, counts[i]);
    EXPECT_LE(counts[i], 20) << windows[i].Where;
  }
  unlink(trace.c_str());
}

}  // namespace
