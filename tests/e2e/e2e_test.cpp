// The converter itself in a terminal, typed at as a user would, on a scratch folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace {

constexpr const char* kTitle1 = "Valdorik";
constexpr const char* kTitle2 = "Player Name Converter for Newer .DAT Files";
constexpr const char* kTitle3 = "Type the two digit year for the files to be converted";
constexpr const char* kProblem = "msg: File Problem - File has NOT been converted";
constexpr const char* kExitPrompt = "Press <ENTER> to Exit program";

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// A roster as the game writes it, and the same roster converted.
const std::string kRoster = Lines({
    "A01 0412  Quillbury, T      07 .287",
    "A02 0519  Marsk,D           12 .251",
    "A03 0233 XPellam, R         04 .266",
    "A04 0388  Tennerley         09 .198",
    "A05 0101  Dunmoor, J, Jr.   05 .240",
    "A06 0777 KBrack,",
});
const std::string kConverted = Lines({
    "A01 0412 TQuillbury,        07 .287",
    "A02 0519 DMarsk,            12 .251",
    "A03 0233 RPellam, X         04 .266",
    "A04 0388  Tennerley         09 .198",
    "A05 0101 JDunmoor,  ,  r.   05 .240",
    "A06 0777  Brack,",
});
const std::string kOtherRoster = Lines({"B01 0100  Harrowgate, P   11 .301", "B02 0200  Lintel,Q"});

// A size as the full form shows it: right-justified in 8 columns.
std::string SizeField(size_t size) {
  std::string digits = std::to_string(size);
  return std::string(8 - digits.size(), ' ') + digits;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// The season folder: one subfolder, two rosters of 94, one of 95, a note.
struct Season {
  std::string Path;
  Season() {
    char name[] = "/tmp/nameconv-e2e-XXXXXX";
    Path = mkdtemp(name);
    WriteFile(Path + "/94ALPHA.DAT", kRoster);
    WriteFile(Path + "/94BRAVO.DAT", kOtherRoster);
    WriteFile(Path + "/95OTHER.DAT", kOtherRoster);
    WriteFile(Path + "/NOTES.TXT", "not a roster\r\n");
    mkdir((Path + "/LEAGUE").c_str(), 0755);
    WriteFile(Path + "/LEAGUE/94SUB.DAT", kOtherRoster);
  }
  ~Season() { (void)!system(("rm -rf '" + Path + "'").c_str()); }
  std::string File(const std::string& name) const { return ReadFile(Path + "/" + name); }
  void ExpectUntouched() const {
    EXPECT_EQ(File("94ALPHA.DAT"), kRoster);
    EXPECT_EQ(File("94BRAVO.DAT"), kOtherRoster);
    EXPECT_EQ(File("LEAGUE/94SUB.DAT"), kOtherRoster);
    EXPECT_EQ(Names(Path), (std::set<std::string>{"94ALPHA.DAT", "94BRAVO.DAT", "95OTHER.DAT",
                                                  "NOTES.TXT", "LEAGUE"}));
  }
};

struct Converter {
  Season Folder;
  PtySession Session;

  explicit Converter(int rows = 25, int columns = 80, std::vector<std::string> environment = {},
                     const std::string& standardOutput = "")
      : Session(rows, columns) {
    PtySession::Options o;
    o.Folder = Folder.Path;
    o.Environment = environment;
    o.StandardOutput = standardOutput;
    EXPECT_TRUE(Session.Start(NAMECONV_BINARY, {}, o));
  }

  const VtermScreen& Screen() const { return Session.Screen(); }
  std::string Text(int column, int row, int count) const {
    return Screen().Text(column, row, count);
  }
  bool Shows(int row, const std::string& text, int column = 0) {
    return Session.WaitForText(row, text, column);
  }

  // The title lines and the year field, then the year; the picker opens by itself once
  // two characters are in the field.
  void UpToThePicker() {
    ASSERT_TRUE(Shows(3, kTitle3)) << Screen().Dump();
    Session.Type("94");
    ASSERT_TRUE(Shows(5, "C:\\94*.dat", 15)) << Screen().Dump();
    ASSERT_TRUE(Session.WaitUntil([&] { return Screen().Cell(15, 6).Bg == 3; })) << Screen().Dump();
  }

  // The row of list entry n (1-based) of the full form is highlighted, and no other.
  bool Highlighted(int n) const {
    for (int row = 6; row <= 13; ++row) {
      bool on = Screen().Cell(14, row).Bg == 3 && Screen().Cell(66, row).Bg == 3;
      if (on != (row == 5 + n)) return false;
    }
    return true;
  }
  bool WaitHighlighted(int n) {
    return Session.WaitUntil([&] { return Highlighted(n); });
  }

  void EndAtTheExitPrompt(int outcomeRow = 5) {
    ASSERT_TRUE(Shows(outcomeRow + 2, kExitPrompt, 1)) << Screen().Dump();
    Session.Type("\r");
    ASSERT_TRUE(Session.WaitForExit()) << Screen().Dump();
    EXPECT_EQ(Session.ExitCode(), 0);
  }

  void ExpectTerminalGivenBack() {
    EXPECT_FALSE(Screen().AltScreen());
    EXPECT_EQ(Screen().MouseMode(), 0);
    EXPECT_TRUE(Screen().CursorVisible());
    EXPECT_TRUE(SameSettings(Session.SettingsBefore(), Session.SettingsNow()));
    EXPECT_EQ(Session.InputLeft(), 0u);
  }
};

TEST(EndToEnd, TitleLinesYearFieldAndThePickerWindowOnItsCells) {
  Converter r;
  ASSERT_TRUE(r.Shows(3, kTitle3, 1)) << r.Screen().Dump();
  EXPECT_EQ(r.Text(1, 1, 9), std::string(kTitle1) + " ");
  EXPECT_EQ(r.Text(1, 2, 43), std::string(kTitle2) + " ");
  EXPECT_EQ(r.Text(1, 4, 4), "  . ");
  EXPECT_EQ(r.Screen().Cell(3, 4).Fg, 7) << "the field in the start-up colour";

  r.UpToThePicker();
  EXPECT_EQ(r.Text(1, 4, 3), "94.");
  EXPECT_EQ(r.Screen().Cell(1, 4).Fg, 15) << "typed characters in colour 15";

  // The full-form window: single frame, columns 13 to 67, rows 5 to 14, in 7 on 1.
  const std::vector<std::pair<std::pair<int, int>, std::string>> corners = {
      {{13, 5}, "\u250C"},  {{67, 5}, "\u2510"}, {{13, 14}, "\u2514"}, {{67, 14}, "\u2518"},
      {{40, 14}, "\u2500"}, {{13, 9}, "\u2502"}, {{67, 9}, "\u2502"}};
  for (const auto& [at, glyph] : corners) {
    EXPECT_EQ(r.Text(at.first, at.second, 1), glyph) << at.first << "," << at.second;
    EXPECT_EQ(r.Screen().Cell(at.first, at.second).Fg, 7);
    EXPECT_EQ(r.Screen().Cell(at.first, at.second).Bg, 1);
  }
  EXPECT_EQ(r.Text(15, 5, 10), "C:\\94*.dat");
  EXPECT_EQ(r.Screen().Cell(15, 5).Bg, 1);
  // Entries: the subfolder first, then the rosters of 94, in name order.
  EXPECT_EQ(r.Text(14, 6, 21), " LEAGUE         <DIR>");
  EXPECT_EQ(r.Text(14, 7, 21), " 94ALPHA.DAT " + SizeField(kRoster.size()));
  EXPECT_EQ(r.Text(14, 8, 21), " 94BRAVO.DAT " + SizeField(kOtherRoster.size()));
  EXPECT_EQ(r.Text(62, 7, 5), "   A ") << "the archive letter";
  EXPECT_EQ(r.Text(14, 9, 53), std::string(53, ' ')) << "nothing else matches 94*.dat";
  EXPECT_TRUE(r.Highlighted(1));
  EXPECT_EQ(r.Screen().Cell(15, 6).Fg, 0) << "highlight: 0 on 3";
  EXPECT_EQ(r.Screen().Cell(15, 7).Fg, 15) << "a file: 15 on 0";
  EXPECT_EQ(r.Screen().Cell(15, 7).Bg, 0);
  r.Session.Type("\x1b[B");
  ASSERT_TRUE(r.WaitHighlighted(2));
  EXPECT_EQ(r.Screen().Cell(15, 6).Fg, 14) << "a folder, no longer current: 14 on 0";
  EXPECT_EQ(r.Screen().Cell(15, 6).Bg, 0);
  EXPECT_FALSE(r.Screen().CursorVisible()) << "the picker hides the cursor";

  // Esc: the screen comes back, the problem line, the file untouched.
  r.Session.Type("\x1b");
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Cell(1, 5).Fg, 14);
  EXPECT_EQ(r.Text(1, 6, 80), std::string(80, ' '));
  EXPECT_EQ(r.Text(1, 8, 80), std::string(80, ' ')) << "the window is gone";
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
  r.ExpectTerminalGivenBack();
}

TEST(EndToEnd, BriefFormAndBack) {
  Converter r;
  r.UpToThePicker();
  r.Session.Type("\x1b[B ");  // Down, then Space
  // The brief form: 5 cells of 14 columns from column 5 in a window from column 4.
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(4, 5, 1) == "\u250C"; }))
      << r.Screen().Dump();
  EXPECT_EQ(r.Text(75, 5, 1), "\u2510");
  EXPECT_EQ(r.Text(5, 6, 42), " LEAGUE        94ALPHA.DAT   94BRAVO.DAT  ");
  EXPECT_EQ(r.Screen().Cell(20, 6).Bg, 3) << "94ALPHA.DAT stays current";
  EXPECT_EQ(r.Screen().Cell(6, 6).Bg, 0);
  EXPECT_EQ(r.Text(13, 14, 1), "\u2500") << "the old window's corner is gone";
  r.Session.Type(" ");
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(13, 5, 1) == "\u250C"; }))
      << r.Screen().Dump();
  EXPECT_TRUE(r.WaitHighlighted(2));
  EXPECT_EQ(r.Text(4, 5, 1), " ") << "the brief window is gone";
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

TEST(EndToEnd, EnterOnASubfolderAndOnDotDot) {
  Converter r;
  r.UpToThePicker();
  r.Session.Type("\r");  // LEAGUE is current
  ASSERT_TRUE(r.Shows(5, "C:\\LEAGUE\\94*.dat", 15)) << r.Screen().Dump();
  EXPECT_EQ(r.Text(14, 6, 16), " ..             ");
  EXPECT_EQ(r.Text(14, 7, 13), " 94SUB.DAT   ");
  EXPECT_TRUE(r.WaitHighlighted(1));
  r.Session.Type("\r");  // ".."
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat\u2500", 15)) << r.Screen().Dump();
  EXPECT_EQ(r.Text(14, 6, 8), " LEAGUE ");
  EXPECT_TRUE(r.WaitHighlighted(1));
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

TEST(EndToEnd, EnterOnAFileConvertsItByteForByte) {
  Converter r;
  r.UpToThePicker();
  r.Session.Type("\x1b[B");
  ASSERT_TRUE(r.WaitHighlighted(2));
  r.Session.Type("\r");
  ASSERT_TRUE(r.Shows(5, "msg: File - C:\\94ALPHA.DAT - has been converted", 1))
      << r.Screen().Dump();
  EXPECT_EQ(r.Text(48, 5, 33), std::string(33, ' ')) << "nothing after the outcome";
  EXPECT_EQ(r.Screen().Cell(1, 5).Fg, 14);
  EXPECT_EQ(r.Text(1, 6, 80), std::string(80, ' '));
  ASSERT_TRUE(r.Shows(7, kExitPrompt, 1));
  EXPECT_EQ(r.Screen().CursorRow(), 7);
  EXPECT_EQ(r.Screen().CursorColumn(), 30) << "the cursor right after the prompt";
  // At the exit prompt only Enter counts.
  r.Session.Type("x\x1b[A\x1bOP");
  r.Session.Pump(150);
  EXPECT_FALSE(r.Session.Exited());
  r.Session.Type("\r");
  ASSERT_TRUE(r.Session.WaitForExit());
  EXPECT_EQ(r.Session.ExitCode(), 0);
  EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
  EXPECT_EQ(r.Folder.File("94BRAVO.DAT"), kOtherRoster);
  EXPECT_EQ(Names(r.Folder.Path), (std::set<std::string>{"94ALPHA.DAT", "94BRAVO.DAT",
                                                         "95OTHER.DAT", "NOTES.TXT", "LEAGUE"}))
      << "no temporary file left";
  r.ExpectTerminalGivenBack();
}

TEST(EndToEnd, MouseMovesTheHighlightAndTheLeftButtonChooses) {
  Converter r;
  r.UpToThePicker();
  r.Session.MouseMove(40, 10);  // where the real pointer is
  r.Session.Pump(50);
  r.Session.MouseMove(40, 13);  // three rows down: one "moved down"
  ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
  r.Session.MouseMove(40, 12);  // one row up: "moved up" comes sooner
  ASSERT_TRUE(r.WaitHighlighted(1)) << r.Screen().Dump();
  r.Session.MouseWheel(true, 40, 12);
  ASSERT_TRUE(r.WaitHighlighted(2)) << "a wheel notch is one movement";
  r.Session.Pump(50);
  r.Session.MousePress(0, 40, 12);
  r.Session.MouseRelease(0, 40, 12);
  ASSERT_TRUE(r.Shows(5, "msg: File - C:\\94ALPHA.DAT - has been converted", 1))
      << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
}

TEST(EndToEnd, RightButtonCancels) {
  Converter r;
  r.UpToThePicker();
  r.Session.MousePress(2, 40, 12);
  r.Session.MouseRelease(2, 40, 12);
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

// Clicks at the year prompt, where nothing reads the mouse, are over when the picker
// opens: they neither choose its first entry nor cancel it.
TEST(EndToEnd, AClickBeforeThePickerOpensDoesNothingThere) {
  for (int button : {0, 2}) {
    Converter r;
    ASSERT_TRUE(r.Shows(3, kTitle3));
    r.Session.MousePress(button, 40, 12);
    r.Session.MouseRelease(button, 40, 12);
    r.Session.Pump(300);
    r.UpToThePicker();
    r.Session.Pump(400);
    EXPECT_EQ(r.Text(15, 5, 11), "C:\\94*.dat\u2500") << "button " << button << "\n"
                                                    << r.Screen().Dump();
    EXPECT_TRUE(r.Highlighted(1)) << "button " << button;
    r.Session.Type("\x1b");
    r.EndAtTheExitPrompt();
    r.Folder.ExpectUntouched();
  }
}

TEST(EndToEnd, CtrlCInTheYearFieldAndInThePickerEndsWith255) {
  for (bool inPicker : {false, true}) {
    Converter r;
    if (inPicker)
      r.UpToThePicker();
    else
      ASSERT_TRUE(r.Shows(3, kTitle3));
    r.Session.Type("\x03");
    ASSERT_TRUE(r.Session.WaitForExit()) << r.Screen().Dump();
    EXPECT_EQ(r.Session.ExitCode(), 255) << (inPicker ? "picker" : "year field");
    r.ExpectTerminalGivenBack();
    r.Folder.ExpectUntouched();
  }
}

TEST(EndToEnd, SigtermGivesTheTerminalBack) {
  Converter r;
  r.UpToThePicker();
  r.Session.Signal(SIGTERM);
  ASSERT_TRUE(r.Session.WaitForExit());
  EXPECT_EQ(r.Session.ExitSignal(), SIGTERM);
  r.ExpectTerminalGivenBack();
  r.Folder.ExpectUntouched();
}

TEST(EndToEnd, TerminalSizes) {
  struct Case {
    int Rows, Columns;
  };
  for (const Case& c : {Case{24, 80}, Case{50, 132}}) {
    Converter r(c.Rows, c.Columns);
    r.UpToThePicker();
    EXPECT_EQ(r.Text(67, 14, 1), "\u2518") << c.Columns << "x" << c.Rows;
    EXPECT_EQ(r.Text(81, 5, c.Columns - 80), std::string(c.Columns - 80, ' '))
        << "nothing beyond column 80";
    r.Session.Type("\x1b[B\r");
    ASSERT_TRUE(r.Shows(5, "has been converted")) << r.Screen().Dump();
    r.EndAtTheExitPrompt();
    EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
    r.ExpectTerminalGivenBack();
  }
}

TEST(EndToEnd, SeventyNineColumnsIsRefused) {
  Converter r(25, 79);
  ASSERT_TRUE(r.Session.WaitForExit());
  EXPECT_EQ(r.Session.ExitCode(), 1);
  EXPECT_NE(r.Screen().Dump().find("at least 80 columns by 10 rows; it is 79 by 25"),
            std::string::npos)
      << r.Screen().Dump();
  EXPECT_FALSE(r.Screen().AltScreen());
  r.Folder.ExpectUntouched();
}

TEST(EndToEnd, RedirectedStandardOutputKeepsTheScreenOnTheTerminal) {
  Season output;  // a folder of its own for the redirected output
  const std::string file = output.Path + "/out.txt";
  Converter r(25, 80, {}, file);
  r.UpToThePicker();
  r.Session.Type("\x1b[B\r");
  ASSERT_TRUE(r.Shows(5, "has been converted")) << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
  EXPECT_EQ(ReadFile(file), "msg: File - C:\\94ALPHA.DAT - has been converted\n")
      << "the screen goes to the terminal; only the outcome, once, to the file";
}

TEST(EndToEnd, MonochromeTerminalHighlightsInReverse) {
  Converter r(25, 80, {"NO_COLOR=1"});
  ASSERT_TRUE(r.Shows(3, kTitle3));
  r.Session.Type("94");
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Screen().Cell(15, 6).Reverse; }));
  EXPECT_EQ(r.Screen().Cell(15, 6).Fg, -1) << "no colours at all";
  EXPECT_FALSE(r.Screen().Cell(15, 7).Reverse);
  r.Session.Type("\x1b[B");
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Screen().Cell(15, 7).Reverse; }));
  EXPECT_FALSE(r.Screen().Cell(15, 6).Reverse);
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
}

}  // namespace
