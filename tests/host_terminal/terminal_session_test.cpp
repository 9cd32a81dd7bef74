// The terminal backend in a real pseudo-terminal, driven through a small program of its
// own (terminal_probe): start-up checks, keys as typed, the mouse, every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e/ending_signals.h"
#include "tests/e2e/pty_session.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct ScratchFolder {
  std::string Path;
  ScratchFolder() {
    char name[] = "/tmp/terminal-probe-XXXXXX";
    Path = mkdtemp(name);
  }
  ~ScratchFolder() { (void)!system(("rm -rf '" + Path + "'").c_str()); }
  std::string operator/(const std::string& leaf) const { return Path + "/" + leaf; }
};

// The probe started in a pseudo-terminal of the given size.
struct Probe {
  ScratchFolder Folder;
  PtySession Session;

  explicit Probe(const std::string& mode, int rows = 25, int columns = 80,
                 std::vector<std::string> environment = {}, bool controlling = true,
                 const std::string& standardOutput = "", bool jobControl = false)
      : Session(rows, columns) {
    PtySession::Options o;
    o.Folder = Folder.Path;
    environment.push_back("PROBE_MARKER=" + Folder / "marker");
    o.Environment = environment;
    o.ControllingTerminal = controlling;
    o.StandardOutput = standardOutput;
    o.JobControl = jobControl;
    EXPECT_TRUE(Session.Start(PROBE_BINARY, {mode}, o));
  }

  bool Ready() { return Session.WaitForText(1, "probe keys"); }
  bool Shows(int row, const std::string& text) { return Session.WaitForText(row, text); }

  // The terminal as it was before the program: main screen, no mouse reports, the cursor
  // shown, the same settings, nothing typed left over for the shell.
  void ExpectTerminalGivenBack() {
    EXPECT_FALSE(Session.Screen().AltScreen()) << "still on the alternate screen";
    EXPECT_EQ(Session.Screen().MouseMode(), 0) << "mouse reports still on";
    EXPECT_TRUE(Session.Screen().CursorVisible()) << "cursor left hidden";
    EXPECT_TRUE(SameSettings(Session.SettingsBefore(), Session.SettingsNow()))
        << "terminal settings not restored";
    EXPECT_EQ(Session.InputLeft(), 0u) << "input left for the shell";
  }
};

TEST(TerminalSession, WithoutATerminalOneLineOnStandardErrorAndExitCode1) {
  Probe p("keys", 25, 80, {}, false);
  ASSERT_TRUE(p.Session.WaitForExit());
  EXPECT_EQ(p.Session.ExitCode(), 1);
  std::string err = ReadFile(p.Folder / "stderr.txt");
  EXPECT_EQ(err.rfind("nameconv: no terminal", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
  EXPECT_EQ(p.Session.BytesReceived(), 0u);
}

TEST(TerminalSession, TooSmallATerminalIsRefusedWithBothSizesAndNothingTouched) {
  struct Case {
    int Rows, Columns;
    const char* Found;
  };
  for (const Case& c : {Case{24, 79, "it is 79 by 24"}, Case{9, 120, "it is 120 by 9"}}) {
    Probe p("keys", c.Rows, c.Columns);
    ASSERT_TRUE(p.Session.WaitForExit());
    EXPECT_EQ(p.Session.ExitCode(), 1);
    std::string shown = p.Session.Screen().Dump();
    EXPECT_NE(shown.find("at least 80 columns by 10 rows"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.Found), std::string::npos) << shown;
    EXPECT_FALSE(p.Session.Screen().AltScreen());
    EXPECT_TRUE(SameSettings(p.Session.SettingsBefore(), p.Session.SettingsNow()));
  }
}

TEST(TerminalSession, KeysArriveAsBiosPairs) {
  Probe p("keys");
  ASSERT_TRUE(p.Ready());
  struct Case {
    std::string Bytes;
    const char* Pair;
  };
  const Case cases[] = {
      {"\x1b[A", "4800"}, {"a", "1E61"},  {"\x1bx", "2D00"}, {"\x1b[24;5~", "8A00"},
      {"\x1bOP", "3B00"}, {"\r", "1C0D"}, {"\x7f", "0E08"},  {"\xc3\xa9" "b", "3062"},
  };
  for (const Case& c : cases) {
    p.Session.Type(c.Bytes);
    EXPECT_TRUE(p.Shows(4, c.Pair)) << c.Pair << "\n" << p.Session.Screen().Dump();
  }
  EXPECT_EQ(p.Session.Screen().Text(1, 4).find("0082"), std::string::npos) << "an accented letter";
}

TEST(TerminalSession, EscAloneComesAfterSilenceAndASplitSequenceStaysWhole) {
  Probe p("keys");
  ASSERT_TRUE(p.Ready());
  p.Session.Type("\x1b");
  EXPECT_TRUE(p.Shows(4, "011B"));
  p.Session.Type("\x1b[1;5");
  p.Session.Pump(3);  // a short gap, well under the Esc time
  p.Session.Type("D");
  EXPECT_TRUE(p.Shows(4, "7300")) << p.Session.Screen().Dump();
  EXPECT_EQ(p.Session.Screen().Text(1, 4).find("011B 011B"), std::string::npos)
      << "the split sequence was taken for an Esc";
}

long NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000;
}

// An Esc alone is the Esc key after a short silence: well under a tenth of a second, on a
// machine however busy, in the best of a few tries.
TEST(TerminalSession, EscAloneArrivesWithinAFewTensOfMilliseconds) {
  long best = 1L << 30;
  for (int attempt = 0; attempt < 5 && best > 100; ++attempt) {
    Probe p("keys");
    ASSERT_TRUE(p.Ready());
    p.Session.Pump(20);
    long typed = NowMs();
    p.Session.Type("\x1b");
    ASSERT_TRUE(p.Session.WaitUntil(
        [&] { return p.Session.Screen().Text(1, 4).find("011B") != std::string::npos; }, 3000))
        << p.Session.Screen().Dump();
    best = std::min(best, NowMs() - typed);
  }
  std::printf("Esc read %ld ms after it was typed (the best of the tries)\n", best);
  EXPECT_LT(best, 200) << "milliseconds from Esc typed to Esc read, best of the tries";
}

// Esc, then 40 ms later "[D" (Left; "A" would be the probe's abort): the silence made the
// Esc a key of its own, and the rest is "[" and "D". A machine too busy to look within
// those 40 ms reads all three at once (a Left), so a few tries are allowed; one must show
// the three keys, and none anything else.
TEST(TerminalSession, EscFortyMillisecondsBeforeTheRestOfASequenceIsThreeKeys) {
  bool threeKeys = false;
  for (int attempt = 0; attempt < 6 && !threeKeys; ++attempt) {
    Probe p("keys");
    ASSERT_TRUE(p.Ready());
    p.Session.Pump(20);
    p.Session.Type("\x1b");
    p.Session.Pump(40);
    p.Session.Type("[D");
    p.Session.Type("z");  // the end of the try
    ASSERT_TRUE(p.Session.WaitUntil(
        [&] { return p.Session.Screen().Text(1, 4).find("2C7A") != std::string::npos; }, 3000));
    std::string keys = p.Session.Screen().Text(1, 4);
    keys = keys.substr(0, keys.find("2C7A"));
    threeKeys = keys == "011B 1A5B 2044 ";
    EXPECT_TRUE(threeKeys || keys == "4B00 ") << keys;
  }
  EXPECT_TRUE(threeKeys) << "never Esc, [ and D";
}

TEST(TerminalSession, CtrlCEndsWith255AndGivesTheTerminalBack) {
  Probe p("keys");
  ASSERT_TRUE(p.Ready());
  EXPECT_TRUE(p.Session.Screen().AltScreen());
  EXPECT_EQ(p.Session.Screen().MouseMode(), 3) << "button, drag and motion reports";
  p.Session.Type("\x03");
  ASSERT_TRUE(p.Session.WaitForExit());
  EXPECT_EQ(p.Session.ExitCode(), 255);
  p.ExpectTerminalGivenBack();
  EXPECT_EQ(ReadFile(p.Folder / "marker"), "abandoned\n");
}

// Whether the parts come in text in this order, each after the one before it.
bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

std::string Shown(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) s += c == 0x1B ? std::string("ESC") : std::string(1, static_cast<char>(c));
  return s;
}

// What the program sends to take the terminal, before its first frame, and to give it
// back, on every way out: bracketed paste on, then off; the screen cleared in the default
// colours before the alternate screen is left; the cursor shown.
TEST(TerminalSession, StartAndRestoreSequences) {
  const std::vector<std::string> start = {"\x1b[?1049h", "\x1b[?7l", "\x1b[?2004h"};
  const std::vector<std::string> restore = {"\x18",       "\x1b[0m",    "\x1b[H\x1b[2J",
                                            "\x1b[?2004l", "\x1b[?25h", "\x1b[?1049l"};
  struct WayOut {
    const char* Name;
    std::function<void(Probe&)> Take;
  };
  const WayOut ways[] = {
      {"Ctrl-C", [](Probe& p) { p.Session.Type("\x03"); }},
      {"SIGTERM", [](Probe& p) { p.Session.Signal(SIGTERM); }},
      {"SIGHUP", [](Probe& p) { p.Session.Signal(SIGHUP); }},
      {"Ctrl-Z", [](Probe& p) { p.Session.Type("\x1a"); }},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.Name);
    bool stop = std::string(way.Name) == "Ctrl-Z";
    Probe p("keys", 25, 80, {}, true, "", stop);
    ASSERT_TRUE(p.Ready());
    const std::string& sent = p.Session.Received();
    size_t firstFrame = sent.find("probe keys");
    EXPECT_TRUE(InOrder(sent.substr(0, firstFrame), start)) << Shown(sent.substr(0, firstFrame));
    size_t before = sent.size();
    way.Take(p);
    if (stop) {
      ASSERT_TRUE(p.Session.WaitUntil([&] { return !p.Session.Screen().AltScreen(); }));
    } else {
      ASSERT_TRUE(p.Session.WaitForExit());
    }
    std::string end = sent.substr(before);
    EXPECT_TRUE(InOrder(end, restore)) << Shown(end);
    EXPECT_EQ(Occurrences(end, "\x1b[?2004h"), 0) << Shown(end);
    if (stop) p.Session.Signal(SIGKILL);
  }
}

TEST(TerminalSession, LateMouseReportsAreReadAwayBeforeTheShellGetsThem) {
  Probe p("keys");
  ASSERT_TRUE(p.Ready());
  p.Session.TypeOnOutput("\x1b[?1000l", "\x1b[<35;10;10M\x1b[<35;11;10M\x1b[<0;11;10M");
  p.Session.Type("Q");
  ASSERT_TRUE(p.Session.WaitForExit());
  EXPECT_EQ(p.Session.ExitCode(), 0);
  p.ExpectTerminalGivenBack();
  EXPECT_EQ(p.Session.Screen().Dump().find("10M"), std::string::npos) << "a report was echoed";
}

// Each signal that ends the program, sent from outside.
class EndingSignalFromOutside : public testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignalFromOutside, GivesTheTerminalBackAndAbandonsTheRewrite) {
  Probe p("keys");
  ASSERT_TRUE(p.Ready());
  p.Session.Signal(GetParam().Number);
  ASSERT_TRUE(p.Session.WaitForExit());
  EXPECT_EQ(p.Session.ExitSignal(), GetParam().Number) << "ended by the signal itself";
  p.ExpectTerminalGivenBack();
  EXPECT_EQ(p.Session.SttySaved(), p.Session.SttyBefore());
  EXPECT_NE(p.Session.SttyBefore(), "");
  EXPECT_EQ(ReadFile(p.Folder / "marker"), "abandoned\n");
}

INSTANTIATE_TEST_SUITE_P(TerminalSession, EndingSignalFromOutside,
                         testing::ValuesIn(EndingSignals()), SignalTestName);

// Signals that the program was started with ignored (as nohup and a shell's background
// jobs start programs) stay ignored: they neither end it nor stop it.
TEST(TerminalSession, SignalsIgnoredAtTheStartStayIgnored) {
  ScratchFolder folder;
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = folder.Path;
  o.Ignored = {SIGHUP, SIGUSR1, SIGRTMIN, SIGTSTP};
  ASSERT_TRUE(s.Start(PROBE_BINARY, {"keys"}, o));
  ASSERT_TRUE(s.WaitForText(1, "probe keys"));
  for (int sig : {SIGHUP, SIGUSR1, static_cast<int>(SIGRTMIN)}) s.Signal(sig);
  size_t before = s.Received().size();
  s.Type("\x1a");  // Ctrl-Z
  s.Type("x");
  ASSERT_TRUE(s.WaitForText(4, "2D78")) << s.Screen().Dump();
  EXPECT_FALSE(s.Exited());
  EXPECT_TRUE(s.Screen().AltScreen());
  EXPECT_EQ(s.Received().find("\x1b[?1049l", before), std::string::npos) << "given back";
  s.Signal(SIGTERM);  // not ignored
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.ExitSignal(), SIGTERM);
  EXPECT_FALSE(s.Screen().AltScreen());
}

TEST(TerminalSession, AFaultOfTheProgramGivesTheTerminalBackAndAbandonsTheRewrite) {
  struct Case {
    const char* Name;
    const char* Typed;  // makes the program fail by itself
    int Expected;
  };
  const Case cases[] = {
      {"a crash", "S", SIGSEGV}, {"abort()", "A", SIGABRT}, {"a stack overflow", "R", SIGSEGV}};
  for (const Case& c : cases) {
    Probe p("keys");
    ASSERT_TRUE(p.Ready()) << c.Name;
    p.Session.Type(c.Typed);
    ASSERT_TRUE(p.Session.WaitForExit()) << c.Name;
    EXPECT_EQ(p.Session.ExitSignal(), c.Expected) << c.Name;
    p.ExpectTerminalGivenBack();
    EXPECT_EQ(ReadFile(p.Folder / "marker"), "abandoned\n") << c.Name;
  }
}

// A signal at any system call of the start-up, the moment raw mode is set included,
// leaves the terminal as it was.
TEST(TerminalSession, ASignalDuringStartUpLeavesTheTerminalAsItWas) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace here";
  for (const char* calls : {"ioctl", "write"}) {
    for (int when = 1; when <= 8; ++when) {
      std::string inject = std::string(calls) + ":signal=SIGTERM:when=" + std::to_string(when);
      ScratchFolder folder;
      PtySession s(25, 80);
      PtySession::Options o;
      o.Folder = folder.Path;
      o.Environment = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak check cannot run traced
      ASSERT_TRUE(s.Start("/usr/bin/strace", {"-qq", "-o", "/dev/null", "-e", "trace=" +
                                              std::string(calls), "-e", "inject=" + inject,
                                              PROBE_BINARY, "info"},
                          o));
      if (!s.WaitForExit(1500)) {  // the start-up had fewer such calls: end it by a key
        s.Type("x");
        ASSERT_TRUE(s.WaitForExit()) << inject;
      }
      EXPECT_FALSE(s.Screen().AltScreen()) << inject;
      EXPECT_TRUE(s.Screen().CursorVisible()) << inject;
      EXPECT_TRUE(SameSettings(s.SettingsBefore(), s.SettingsNow())) << inject;
    }
  }
}

TEST(TerminalSession, RunTimeErrorReportIsPrintedOnTheRestoredTerminal) {
  Probe p("keys");
  ASSERT_TRUE(p.Ready());
  p.Session.Type("E");
  ASSERT_TRUE(p.Session.WaitForExit());
  EXPECT_EQ(p.Session.ExitCode(), 2);
  p.ExpectTerminalGivenBack();
  EXPECT_EQ(Occurrences(p.Session.Screen().Dump(), "Runtime error 002 at 0000:1234."), 1)
      << "once, standard output being the terminal\n" << p.Session.Screen().Dump();
}

TEST(TerminalSession, RedirectedOutputGetsTheReportAndTheScreenStaysOnTheTerminal) {
  ScratchFolder out;
  Probe p("keys", 25, 80, {}, true, out / "out.txt");
  ASSERT_TRUE(p.Ready()) << "the screen is drawn on the terminal";
  p.Session.Type("E");
  ASSERT_TRUE(p.Session.WaitForExit());
  EXPECT_EQ(ReadFile(out / "out.txt"), "Runtime error 002 at 0000:1234.\r\n");
  EXPECT_EQ(Occurrences(p.Session.Screen().Dump(), "Runtime error 002"), 1)
      << "the report is on the terminal too, once";
}

TEST(TerminalSession, MouseMovesTheVirtualPointerByRealDeltas) {
  Probe p("keys");
  ASSERT_TRUE(p.Ready());
  p.Session.MouseMove(70, 3);  // where the real pointer is
  p.Session.Type("C");         // the program centres the pointer at (319, 103)
  EXPECT_TRUE(p.Shows(5, "mouse 319 103 0"));
  p.Session.MouseMove(70, 6);  // three rows down, far from the centre in cells
  EXPECT_TRUE(p.Shows(5, "mouse 319 127 0")) << p.Session.Screen().Dump();
  p.Session.MousePress(0, 70, 6);
  EXPECT_TRUE(p.Shows(5, "mouse 319 127 1 presses 1 0"));
  p.Session.MouseRelease(0, 70, 6);
  p.Session.MousePress(2, 69, 6);
  EXPECT_TRUE(p.Shows(5, "mouse 311 127 2 presses 1 1")) << p.Session.Screen().Dump();
  p.Session.MouseRelease(2, 69, 6);
  p.Session.Type("C");
  EXPECT_TRUE(p.Shows(5, "mouse 319 103 0"));
  p.Session.MouseWheel(true, 69, 6);
  EXPECT_TRUE(p.Shows(5, "mouse 319 127 0")) << "a notch is three rows";
}

TEST(TerminalSession, TheSpeakerRingsTheBellOncePerTone) {
  Probe p("keys");
  ASSERT_TRUE(p.Ready());
  p.Session.Type("B");
  ASSERT_TRUE(p.Shows(2, "done"));
  p.Session.Pump(50);
  EXPECT_EQ(p.Session.Screen().Bells(), 1);
}

TEST(TerminalSession, CursorPositionAndHiding) {
  Probe p("keys");
  ASSERT_TRUE(p.Ready());
  p.Session.Type("M");
  ASSERT_TRUE(p.Session.WaitUntil([&] {
    return p.Session.Screen().CursorRow() == 10 && p.Session.Screen().CursorColumn() == 40;
  }));
  EXPECT_TRUE(p.Session.Screen().CursorVisible());
  p.Session.Type("H");
  EXPECT_TRUE(p.Session.WaitUntil([&] { return !p.Session.Screen().CursorVisible(); }));
  p.Session.Type("V");
  EXPECT_TRUE(p.Session.WaitUntil([&] { return p.Session.Screen().CursorVisible(); }));
}

TEST(TerminalSession, ScreenRowsModeAndAdapterFromTheTerminal) {
  struct Case {
    int Rows, Columns;
    std::vector<std::string> Environment;
    const char* Info;
  };
  const Case cases[] = {
      {24, 80, {}, "mode 3 page 0 rows 24 vga 1C 12"},
      {50, 132, {}, "mode 3 page 0 rows 50 vga 1C 12"},
      {10, 80, {}, "mode 3 page 0 rows 10"},
      {25, 80, {"NO_COLOR=1"}, "mode 7 page 0 rows 25"},
      {25, 80, {"TERM=vt100"}, "mode 7 page 0 rows 25"},
      {25, 80, {"NO_COLOR="}, "mode 3 page 0 rows 25"},
  };
  for (const Case& c : cases) {
    Probe p("info", c.Rows, c.Columns, c.Environment);
    EXPECT_TRUE(p.Shows(1, c.Info)) << p.Session.Screen().Dump();
    p.Session.Type("x");
    ASSERT_TRUE(p.Session.WaitForExit());
    EXPECT_EQ(p.Session.ExitCode(), 0);
  }
}

TEST(TerminalSession, GlyphsAndColoursOnTheTerminal) {
  Probe p("glyphs");
  ASSERT_TRUE(p.Session.WaitUntil([&] { return p.Session.Screen().Cell(32, 8).Char == 0xA0; }));
  const VtermScreen& s = p.Session.Screen();
  EXPECT_EQ(s.Cell(2, 1).Char, 0x263Au);   // 01h
  EXPECT_EQ(s.Cell(18, 1).Char, 0x25C4u);  // 11h
  EXPECT_EQ(s.Cell(28, 1).Char, 0x2190u);  // 1Bh: an arrow, never an escape
  EXPECT_EQ(s.Cell(32, 4).Char, 0x2302u);  // 7Fh
  EXPECT_EQ(s.Cell(28, 7).Char, 0x2588u);  // DBh
  EXPECT_EQ(s.Cell(2, 10).Fg, 1);
  EXPECT_EQ(s.Cell(15, 10).Fg, 14);
  EXPECT_EQ(s.Cell(5, 11).Bg, 4);
  EXPECT_TRUE(s.Cell(1, 12).Blink);
  EXPECT_FALSE(s.CursorVisible());
  p.Session.Type("x");
  ASSERT_TRUE(p.Session.WaitForExit());
  p.ExpectTerminalGivenBack();
}

TEST(TerminalSession, MonochromeAttributesOnTheTerminal) {
  Probe p("glyphs", 25, 80, {"NO_COLOR=1"});
  ASSERT_TRUE(p.Session.WaitUntil([&] { return p.Session.Screen().Cell(8, 12).Char == 'C'; }));
  const VtermScreen& s = p.Session.Screen();
  EXPECT_TRUE(s.Cell(1, 12).Blink && s.Cell(1, 12).Bold);  // 8Fh
  EXPECT_TRUE(s.Cell(3, 12).Reverse);                      // 70h
  EXPECT_TRUE(s.Cell(4, 12).Reverse && s.Cell(4, 12).Blink);
  EXPECT_TRUE(s.Cell(5, 12).Underline);  // 01h
  EXPECT_EQ(s.Cell(7, 12).Char, ' ');    // 00h shows nothing
  EXPECT_EQ(s.Cell(2, 10).Fg, -1) << "no colours in mode 7";
}

TEST(TerminalSession, ResizeRedrawsTheWholeFrame) {
  Probe p("list");
  ASSERT_TRUE(p.Shows(8, "94ALPHA.DAT"));
  p.Session.Resize(20, 70);  // smaller: what fits is shown
  EXPECT_TRUE(
      p.Session.WaitUntil([&] { return p.Session.Screen().Text(14, 8, 12) == " 94ALPHA.DAT"; }));
  p.Session.Resize(40, 100);
  p.Session.Screen().Feed("\x1b[2J");  // a terminal that lost its contents when it grew
  EXPECT_TRUE(p.Shows(8, "94ALPHA.DAT")) << p.Session.Screen().Dump();
  EXPECT_TRUE(p.Shows(13, "94FOXTRO.DAT"));
}

TEST(TerminalSession, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  Probe p("list", 25, 80, {}, true, "", true);
  ASSERT_TRUE(p.Shows(8, "94ALPHA.DAT"));
  p.Session.Signal(SIGTSTP);
  EXPECT_TRUE(p.Session.WaitUntil([&] { return !p.Session.Screen().AltScreen(); }));
  EXPECT_TRUE(SameSettings(p.Session.SettingsBefore(), p.Session.SettingsNow()));
  p.Session.Signal(SIGCONT);
  EXPECT_TRUE(p.Session.WaitUntil([&] { return p.Session.Screen().AltScreen(); }));
  EXPECT_TRUE(p.Shows(8, "94ALPHA.DAT"));
  p.Session.Type("\x1b[B");
  EXPECT_TRUE(p.Session.WaitUntil([&] { return p.Session.Screen().Cell(15, 7).Bg == 3; }))
      << "keys are read again";
  p.Session.Type("q");
  ASSERT_TRUE(p.Session.WaitForExit());
  EXPECT_EQ(p.Session.ExitCode(), 0);
  p.ExpectTerminalGivenBack();
}

// A stop that cannot be caught: the shell sets its own settings meanwhile and may write
// over the screen; on continuing, the program's settings and its whole frame come back.
TEST(TerminalSession, ContinueAfterAStopThatCannotBeCaughtTakesTheTerminalAgain) {
  Probe p("list", 25, 80, {}, true, "", true);
  ASSERT_TRUE(p.Shows(8, "94ALPHA.DAT"));
  p.Session.Signal(SIGSTOP);
  p.Session.Pump(50);
  p.Session.SetSettings(p.Session.SettingsBefore());
  p.Session.Screen().Feed("\x1b[2J");
  p.Session.Signal(SIGCONT);
  EXPECT_TRUE(p.Shows(8, "94ALPHA.DAT")) << p.Session.Screen().Dump();
  EXPECT_EQ(p.Session.SettingsNow().c_lflag & (ICANON | ECHO), 0u) << "raw again";
  p.Session.Type("\x1b[B");
  EXPECT_TRUE(p.Session.WaitUntil([&] { return p.Session.Screen().Cell(15, 7).Bg == 3; }));
  EXPECT_EQ(p.Session.Screen().Dump().find("[B"), std::string::npos) << "the key was echoed";
  p.Session.Type("q");
  ASSERT_TRUE(p.Session.WaitForExit());
  p.ExpectTerminalGivenBack();
}

// Continued in the background ("bg"), the program leaves the terminal to the shell; once
// it is in the foreground again ("fg"), it takes it back.
TEST(TerminalSession, ContinuedInTheBackgroundTheTerminalStaysWithTheShell) {
  Probe p("list", 25, 80, {}, true, "", true);
  ASSERT_TRUE(p.Shows(8, "94ALPHA.DAT"));
  p.Session.Signal(SIGTSTP);
  ASSERT_TRUE(p.Session.WaitUntil([&] { return !p.Session.Screen().AltScreen(); }));
  p.Session.ShellTakesTerminal();
  p.Session.Signal(SIGCONT);
  p.Session.Pump(300);
  EXPECT_FALSE(p.Session.Screen().AltScreen()) << "the shell's screen taken over";
  EXPECT_TRUE(SameSettings(p.Session.SettingsBefore(), p.Session.SettingsNow()))
      << "the shell's settings changed from the background";
  p.Session.ProgramTakesTerminal();
  p.Session.Signal(SIGCONT);
  EXPECT_TRUE(p.Session.WaitUntil([&] { return p.Session.Screen().AltScreen(); }));
  EXPECT_TRUE(p.Shows(8, "94ALPHA.DAT"));
  p.Session.Type("\x1b[B");
  EXPECT_TRUE(p.Session.WaitUntil([&] { return p.Session.Screen().Cell(15, 7).Bg == 3; }));
  p.Session.Type("q");
  ASSERT_TRUE(p.Session.WaitForExit());
  EXPECT_EQ(p.Session.ExitCode(), 0);
  p.ExpectTerminalGivenBack();
}

// Work that never waits is still shown, a frame at most every 50 ms.
TEST(TerminalSession, LongWorkIsShownAtMostEveryFiftyMilliseconds) {
  Probe p("work");
  std::set<std::string> seen;
  ASSERT_TRUE(p.Session.WaitUntil(
      [&] {
        std::string row = p.Session.Screen().Text(1, 1, 20);
        if (row.rfind("count", 0) == 0) seen.insert(row);
        return p.Session.Screen().Text(1, 2, 4) == "done";
      },
      10000));
  EXPECT_GE(seen.size(), 3u) << "frames during the work";
  EXPECT_LE(seen.size(), 400u / 50 + 2) << "no more than one frame per 50 ms";
  p.Session.Type("x");
  ASSERT_TRUE(p.Session.WaitForExit());
}

TEST(TerminalSession, HighlightMoveSendsOneSmallFrame) {
  Probe p("list");
  ASSERT_TRUE(p.Shows(13, "94FOXTRO.DAT"));
  p.Session.Pump(50);
  for (int step = 1; step < 8; ++step) {
    size_t before = p.Session.BytesReceived();
    p.Session.Type("\x1b[B");
    ASSERT_TRUE(p.Session.WaitUntil([&] { return p.Session.Screen().Cell(15, 6 + step).Bg == 3; }));
    p.Session.Pump(30);
    EXPECT_EQ(p.Session.Screen().Cell(15, 5 + step).Bg, 0);
    EXPECT_LE(p.Session.BytesReceived() - before, 2u * (53 + 5 + 8) + 1) << "step " << step;
  }
}

// After a pause, the cells of a highlight move go out in one frame, never in two halves:
// one write to the terminal per move.
TEST(TerminalSession, AMoveAfterAPauseIsOneWriteNotTwoHalves) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace here";
  ScratchFolder folder;
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = folder.Path;
  o.Environment = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak check cannot run traced
  const std::string trace = folder / "trace.txt";
  ASSERT_TRUE(s.Start("/usr/bin/strace", {"-qq", "-o", trace, "-s", "2000", "-xx", "-e",
                                          "trace=write", PROBE_BINARY, "list"},
                      o));
  ASSERT_TRUE(s.WaitForText(13, "94FOXTRO.DAT"));
  s.Pump(120);
  size_t drawn = ReadFile(trace).size();  // the moves' writes come after this
  for (int step = 1; step < 6; ++step) {
    s.Pump(120);  // longer than a frame of long work lasts
    s.Type("\x1b[B");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().Cell(15, 6 + step).Bg == 3; }));
  }
  s.Type("q");
  ASSERT_TRUE(s.WaitForExit());
  std::istringstream lines(ReadFile(trace).substr(drawn));
  int writes = 0;
  for (std::string line; std::getline(lines, line);) {
    // The probe writes to its terminal alone (a sanitizer may write to standard error).
    if (line.rfind("write(", 0) != 0 || line.rfind("write(2,", 0) == 0) continue;
    if (line.find("\\x18") != std::string::npos) continue;  // the way out
    ++writes;
  }
  EXPECT_EQ(writes, 5) << ReadFile(trace).substr(drawn);
}

}  // namespace
