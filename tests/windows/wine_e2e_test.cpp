// The real nameconv.exe under wine, in a pseudo-terminal read back through libvterm, as
// a user at a terminal meets it. Wine runs a console program in the terminal it was
// started from; where its console differs from Windows' the case says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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
constexpr const char* kConvertedLine = "msg: File - C:\\94ALPHA.DAT - has been converted";
constexpr const char* kExitPrompt = "Press <ENTER> to Exit program";

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::string kRoster = Lines({
    "A01 0412  Quillbury, T      07 .287",
    "A02 0519  Marsk,D           12 .251",
    "A03 0233 XPellam, R         04 .266",
    "A04 0388  Tennerley         09 .198",
    "A05 0101  Dunmoor, J, Jr.   05 .240",
    "A06 0777 KBrack,",
});
const std::string kOtherRoster = Lines({"B01 0100  Harrowgate, P   11 .301", "B02 0200  Lintel,Q"});

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Why the cases cannot run here, or empty.
std::string WhyNot() {
  if (!Exists(NAMECONV_EXE)) return std::string("no ") + NAMECONV_EXE + " (build the windows preset first)";
  if (!Exists(INJECT_EXE)) return std::string("no ") + INJECT_EXE + " (build the windows preset first)";
  if (Run("command -v wine").empty()) return "wine is not installed";
  return "";
}

#define SKIP_WITHOUT_WINE()                               \
  do {                                                    \
    std::string why = WhyNot();                           \
    if (!why.empty()) GTEST_SKIP() << why;                \
  } while (0)

// A scratch folder: the season (one subfolder, two rosters of 94, one of 95, a note)
// and a copy of the program under a path of its own, by which the injector finds this
// run. A copy, not a link: wine names every process of one file by the first path it
// was started from.
struct Scratch {
  std::string Dir, Season, Exe;
  Scratch() {
    char name[] = "/tmp/nameconv-wine-e2e-XXXXXX";
    Dir = mkdtemp(name);
    Season = Dir + "/season";
    mkdir(Season.c_str(), 0755);
    mkdir((Dir + "/bin").c_str(), 0755);
    Exe = Dir + "/bin/nameconv.exe";
    WriteFile(Exe, ReadFile(NAMECONV_EXE));
    chmod(Exe.c_str(), 0755);
    WriteFile(Season + "/94ALPHA.DAT", kRoster);
    WriteFile(Season + "/94BRAVO.DAT", kOtherRoster);
    WriteFile(Season + "/95OTHER.DAT", kOtherRoster);
    WriteFile(Season + "/NOTES.TXT", "not a roster\r\n");
    mkdir((Season + "/LEAGUE").c_str(), 0755);
    WriteFile(Season + "/LEAGUE/94SUB.DAT", kOtherRoster);
  }
  ~Scratch() { (void)!system(("rm -rf '" + Dir + "'").c_str()); }
  std::string File(const std::string& name) const { return ReadFile(Season + "/" + name); }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    std::string listing = Run("ls -A '" + Season + "'");
    std::stringstream s(listing);
    for (std::string line; std::getline(s, line);) names.insert(line);
    return names;
  }
  void ExpectUntouched() const {
    EXPECT_EQ(File("94ALPHA.DAT"), kRoster);
    EXPECT_EQ(File("94BRAVO.DAT"), kOtherRoster);
    EXPECT_EQ(File("LEAGUE/94SUB.DAT"), kOtherRoster);
    EXPECT_EQ(Names(), (std::set<std::string>{"94ALPHA.DAT", "94BRAVO.DAT", "95OTHER.DAT", "NOTES.TXT", "LEAGUE"}));
  }
};

// The Windows name of a host path under wine's drive Z:.
std::string OnZ(const std::string& path) {
  std::string z = "Z:";
  for (char c : path) z += c == '/' ? '\\' : c;
  return z;
}

struct WineConverter {
  Scratch Folder;
  PtySession Session;

  // folderArgument: started elsewhere, with this argument (relative to the scratch folder).
  // standardOutput: a file for standard output instead of the terminal.
  // consoleColour: started by wine's cmd after its "color" (two hex digits) in the same console.
  // state: started by wine's cmd with %LOCALAPPDATA% there (wine sets it from its registry
  // for a program started from the host, not for one that cmd starts).
  explicit WineConverter(int rows = 25, int columns = 80, std::vector<std::string> environment = {},
                         const char* folderArgument = nullptr, const std::string& standardOutput = "",
                         const std::string& consoleColour = "", const std::string& state = "")
      : Session(rows, columns) {
    PtySession::Options o;
    o.Folder = folderArgument ? Folder.Dir : Folder.Season;
    o.StandardOutput = standardOutput;
    environment.push_back("NAMECONV_WINEPREFIX=" + Run("'" + std::string(WINE_RUN) + "' --prefix"));
    o.Environment = environment;
    std::vector<std::string> arguments{Folder.Exe};
    if (folderArgument) arguments.push_back(folderArgument);
    if (!consoleColour.empty()) {
      std::string windowsPath = "Z:" + Folder.Exe;
      for (char& c : windowsPath)
        if (c == '/') c = '\\';
      arguments = {"cmd", "/c", "color " + consoleColour + "&&" + windowsPath};
    }
    if (!state.empty())
      arguments = {"cmd", "/c",
                   "set LOCALAPPDATA=" + OnZ(state) + "&& " + OnZ(Folder.Exe) + (folderArgument ? std::string(" ") + folderArgument : "")};
    EXPECT_TRUE(Session.Start(WINE_RUN, arguments, o));
  }

  const VtermScreen& Screen() const { return Session.Screen(); }
  std::string Text(int column, int row, int count) const { return Screen().Text(column, row, count); }
  bool Shows(int row, const std::string& text, int column = 0) {
    return Session.WaitForText(row, text, column, 15000);
  }
  // Exactly this text at the cell: wine's console sends a frame to the terminal in
  // pieces, so each check after a change waits for its cells.
  bool ShowsAt(int column, int row, const std::string& text) {
    return Session.WaitUntil([&] { return Text(column, row, static_cast<int>(Utf8Length(text))) == text; }, 10000);
  }
  static size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  }

  void UpToThePicker() {
    ASSERT_TRUE(Shows(3, kTitle3)) << Screen().Dump();
    Session.Type("94");
    ASSERT_TRUE(Shows(5, "C:\\94*.dat", 15)) << Screen().Dump();
    ASSERT_TRUE(WaitHighlighted(1)) << Screen().Dump();
    // Wine's console sends a frame to the terminal in pieces: wait for its last cells.
    ASSERT_TRUE(Session.WaitUntil([&] { return Text(67, 14, 1) == "\u2518" && Text(14, 8, 4) == " 94B"; }, 10000))
        << Screen().Dump();
  }

  // The row of list entry n (1-based) of the full form is highlighted (0 on 3), and no other.
  bool Highlighted(int n) const {
    for (int row = 6; row <= 13; ++row) {
      bool on = Screen().Cell(15, row).Bg == 3 && Screen().Cell(60, row).Bg == 3;
      if (on != (row == 5 + n)) return false;
    }
    return true;
  }
  bool WaitHighlighted(int n) {
    return Session.WaitUntil([&] { return Highlighted(n); }, 10000);
  }

  // Records for the program's console, through the injector (0-based cells).
  void Inject(const std::vector<std::string>& records) {
    std::string command = std::string("'") + WINE_RUN + "' '" + INJECT_EXE + "' '" + Folder.Exe + "'";
    for (const std::string& r : records) command += " " + r;
    std::string prefix = "NAMECONV_WINEPREFIX='" + Run("'" + std::string(WINE_RUN) + "' --prefix") + "' ";
    ASSERT_EQ(system((prefix + command + " </dev/null >/dev/null").c_str()), 0) << command;
  }

  // The cursor of the console's active screen buffer: "cursor SIZE VISIBLE".
  std::string Cursor() {
    std::string prefix = "NAMECONV_WINEPREFIX='" + Run("'" + std::string(WINE_RUN) + "' --prefix") + "' ";
    std::string line = Run(prefix + "'" + WINE_RUN + "' '" + INJECT_EXE + "' '" + Folder.Exe + "' cursor </dev/null");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  void EndAtTheExitPrompt(int outcomeRow = 5) {
    ASSERT_TRUE(Shows(outcomeRow + 2, kExitPrompt, 1)) << Screen().Dump();
    Session.Type("\r");
    ASSERT_TRUE(Session.WaitForExit(15000)) << Screen().Dump();
    EXPECT_EQ(Session.ExitCode(), 0);
  }

  // The console's old screen buffer is back (in the terminal: what was there before the
  // program, here nothing), the cursor shows, the terminal's settings are as they were.
  void ExpectConsoleGivenBack() {
    EXPECT_EQ(Screen().Dump().find(kTitle2), std::string::npos) << Screen().Dump();
    EXPECT_TRUE(Screen().CursorVisible());
    EXPECT_TRUE(SameSettings(Session.SettingsBefore(), Session.SettingsNow()));
  }
};

TEST(WineEndToEnd, TitleLinesYearPickerDownSpaceAndEsc) {
  SKIP_WITHOUT_WINE();
  WineConverter r;
  ASSERT_TRUE(r.Shows(3, kTitle3, 1)) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(1, 1, std::string(kTitle1) + " ")) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(1, 2, std::string(kTitle2) + " ")) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(1, 4, "  . ")) << r.Screen().Dump();

  r.UpToThePicker();
  EXPECT_TRUE(r.ShowsAt(1, 4, "94.")) << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Cell(1, 4).Fg, 15) << "typed characters in colour 15";
  EXPECT_TRUE(r.ShowsAt(13, 5, "\u250C")) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(67, 14, "\u2518")) << r.Screen().Dump();
  // The frame is 7 on 1. Wine's console drops the background of a cell in colour 7 that
  // follows a cell of the same background (it sends the default colours instead), so only
  // the corner, after a cell of another background, shows it on both consoles.
  EXPECT_EQ(r.Screen().Cell(13, 5).Bg, 1) << "the frame on blue";
  EXPECT_TRUE(r.ShowsAt(14, 6, " LEAGUE         <DIR>")) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(14, 7, " 94ALPHA.DAT ")) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(14, 8, " 94BRAVO.DAT ")) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(14, 9, std::string(53, ' '))) << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Cell(15, 6).Fg, 0) << "highlight: 0 on 3";
  EXPECT_EQ(r.Screen().Cell(15, 7).Fg, 15) << "a file: 15 on 0";

  r.Session.Type("\x1b[B");  // Down
  ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Cell(15, 6).Fg, 14) << "a folder, no longer current: 14";
  r.Session.Type(" ");  // the brief form
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(4, 5, 1) == "\u250C"; }, 10000)) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(5, 6, " LEAGUE        94ALPHA.DAT   94BRAVO.DAT  ")) << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Cell(20, 6).Bg, 3) << "94ALPHA.DAT stays current";
  r.Session.Type(" ");  // and back
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(13, 5, 1) == "\u250C"; }, 10000)) << r.Screen().Dump();
  EXPECT_TRUE(r.WaitHighlighted(2));

  r.Session.Type("\x1b");
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Cell(1, 5).Fg, 14);
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
  r.ExpectConsoleGivenBack();
}

TEST(WineEndToEnd, EnterOnASubfolderAndDotDotThenOnAFileConvertsIt) {
  SKIP_WITHOUT_WINE();
  WineConverter r;
  r.UpToThePicker();
  r.Session.Type("\r");  // LEAGUE is current
  ASSERT_TRUE(r.Shows(5, "C:\\LEAGUE\\94*.dat", 15)) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(14, 6, " ..             ")) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(14, 7, " 94SUB.DAT   ")) << r.Screen().Dump();
  r.Session.Type("\r");  // ".."
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat\u2500", 15)) << r.Screen().Dump();
  EXPECT_TRUE(r.ShowsAt(14, 6, " LEAGUE ")) << r.Screen().Dump();
  ASSERT_TRUE(r.WaitHighlighted(1));
  r.Session.Type("\x1b[B");
  ASSERT_TRUE(r.WaitHighlighted(2));
  r.Session.Type("\r");
  ASSERT_TRUE(r.Shows(5, kConvertedLine, 1)) << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Cell(1, 5).Fg, 14);
  ASSERT_TRUE(r.Shows(7, kExitPrompt, 1));
  r.Session.Type("x");  // only Enter counts here
  r.Session.Pump(200);
  EXPECT_FALSE(r.Session.Exited());
  r.EndAtTheExitPrompt();
  EXPECT_EQ(r.Folder.File("94BRAVO.DAT"), kOtherRoster);
  EXPECT_EQ(r.Folder.Names(),
            (std::set<std::string>{"94ALPHA.DAT", "94BRAVO.DAT", "95OTHER.DAT", "NOTES.TXT", "LEAGUE"}))
      << "no temporary file left";
  r.ExpectConsoleGivenBack();

  // The host program converts the same roster to the same bytes.
  Scratch host;
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = host.Season;
  ASSERT_TRUE(s.Start(NAMECONV_BINARY, {}, o));
  ASSERT_TRUE(s.WaitForText(3, kTitle3));
  s.Type("94");
  ASSERT_TRUE(s.WaitForText(5, "C:\\94*.dat", 15));
  s.Type("\x1b[B\r");
  ASSERT_TRUE(s.WaitForText(7, kExitPrompt, 1)) << s.Screen().Dump();
  s.Type("\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_NE(host.File("94ALPHA.DAT"), kRoster);
  EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), host.File("94ALPHA.DAT")) << "byte for byte as the host program";
}

// Under wine the terminal's mouse reports never reach the program; the mouse comes as
// console records, as Windows' own console gives them, through the injector.
TEST(WineEndToEnd, MouseMovementMovesTheHighlightAndTheLeftButtonChooses) {
  SKIP_WITHOUT_WINE();
  WineConverter r;
  r.UpToThePicker();
  r.Inject({"move:39:9"});  // where the real pointer is
  r.Inject({"move:39:12"});  // three rows down: one "moved down"
  ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
  r.Inject({"move:39:11"});  // one row up: "moved up" comes sooner
  ASSERT_TRUE(r.WaitHighlighted(1)) << r.Screen().Dump();
  r.Inject({"move:39:14"});
  ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
  r.Session.Pump(100);
  r.Inject({"press:39:14:1", "press:39:14:0"});
  ASSERT_TRUE(r.Shows(5, kConvertedLine, 1)) << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  EXPECT_NE(r.Folder.File("94ALPHA.DAT"), kRoster);
}

// A click made while the year is typed is over before the picker starts: the picker
// waits for its own keys.
TEST(WineEndToEnd, AClickBeforeThePickerChoosesNothing) {
  SKIP_WITHOUT_WINE();
  WineConverter r;
  ASSERT_TRUE(r.Shows(3, kTitle3)) << r.Screen().Dump();
  r.Inject({"press:39:11:1", "press:39:11:0"});
  r.Session.Type("9");
  r.Session.Pump(300);
  r.Session.Type("4");
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
  ASSERT_TRUE(r.WaitHighlighted(1)) << r.Screen().Dump();
  r.Session.Pump(1500);
  EXPECT_EQ(r.Screen().Dump().find(kExitPrompt), std::string::npos) << "chosen by the old click\n" << r.Screen().Dump();
  r.Session.Type("\x1b");
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

TEST(WineEndToEnd, TheRightButtonCancels) {
  SKIP_WITHOUT_WINE();
  WineConverter r;
  r.UpToThePicker();
  r.Inject({"press:39:11:2", "press:39:11:0"});
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

TEST(WineEndToEnd, CtrlCInTheYearFieldAndInThePickerEndsWith255) {
  SKIP_WITHOUT_WINE();
  for (bool inPicker : {false, true}) {
    WineConverter r;
    if (inPicker)
      r.UpToThePicker();
    else
      ASSERT_TRUE(r.Shows(3, kTitle3));
    r.Session.Type("\x03");
    ASSERT_TRUE(r.Session.WaitForExit(15000)) << r.Screen().Dump();
    EXPECT_EQ(r.Session.ExitCode(), 255) << (inPicker ? "picker" : "year field");
    r.ExpectConsoleGivenBack();
    r.Folder.ExpectUntouched();
  }
}

// Windows' console gives Home and End as key records of their own; wine's console in a
// terminal makes them only from "CSI H" and "CSI F", which is what the terminal sends here.
TEST(WineEndToEnd, EndAndHomeGoToTheLastAndTheFirstEntry) {
  SKIP_WITHOUT_WINE();
  WineConverter r;
  r.UpToThePicker();
  r.Session.Type("\x1b[F");
  ASSERT_TRUE(r.WaitHighlighted(3)) << r.Screen().Dump();
  r.Session.Type("\x1b[H");
  ASSERT_TRUE(r.WaitHighlighted(1)) << r.Screen().Dump();
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

TEST(WineEndToEnd, NoColorGivesTheMonochromeScreen) {
  SKIP_WITHOUT_WINE();
  WineConverter r(25, 80, {"NO_COLOR=1"});
  ASSERT_TRUE(r.Shows(3, kTitle3)) << r.Screen().Dump();
  r.Session.Type("94");
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(67, 14, 1) == "\u2518"; }, 10000)) << r.Screen().Dump();
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      int bg = r.Screen().Cell(column, row).Bg, fg = r.Screen().Cell(column, row).Fg;
      ASSERT_TRUE(bg == -1 || bg == 0 || bg == 7) << column << "," << row << " bg " << bg;
      ASSERT_TRUE(fg == -1 || fg == 0 || fg == 7 || fg == 15) << column << "," << row << " fg " << fg;
    }
  EXPECT_EQ(r.Screen().Cell(15, 6).Bg, 7) << "the current entry in reverse video";
  EXPECT_EQ(r.Screen().Cell(15, 6).Fg, 0);
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

TEST(WineEndToEnd, TheScreenIsTheWindowsHeightAndEightyColumns) {
  SKIP_WITHOUT_WINE();
  for (auto [rows, columns] : {std::pair<int, int>{24, 80}, {50, 132}}) {
    WineConverter r(rows, columns);
    r.UpToThePicker();
    EXPECT_TRUE(r.ShowsAt(81, 5, std::string(columns - 80, ' '))) << "nothing beyond column 80" << r.Screen().Dump();
    r.Session.Type("\x1b[B\r");
    ASSERT_TRUE(r.Shows(5, kConvertedLine, 1)) << r.Screen().Dump();
    r.EndAtTheExitPrompt();
    EXPECT_NE(r.Folder.File("94ALPHA.DAT"), kRoster) << rows << "x" << columns;
    r.ExpectConsoleGivenBack();
  }
}

// The mouse driver's range stays the text mode's 200 pixels on a low window: cut to its
// rows, the pointer that the key reader re-centres would land beyond the "up" threshold
// at every call, and the picker would take no key.
TEST(WineEndToEnd, LowWindowsTakeKeysInThePicker) {
  SKIP_WITHOUT_WINE();
  for (int rows : {10, 12}) {
    WineConverter r(rows, 80);
    ASSERT_TRUE(r.Shows(3, kTitle3)) << r.Screen().Dump();
    r.Session.Type("94");
    auto shows = [&](const std::string& text) {
      return r.Session.WaitUntil([&] { return r.Screen().Dump().find(text) != std::string::npos; }, 15000);
    };
    ASSERT_TRUE(shows("94BRAVO.DAT")) << r.Screen().Dump();
    r.Session.Type("\x1b[B\r");
    ASSERT_TRUE(shows(kExitPrompt)) << rows << " rows\n" << r.Screen().Dump();
    EXPECT_NE(r.Screen().Dump().find(kConvertedLine), std::string::npos) << r.Screen().Dump();
    r.Session.Type("\r");
    ASSERT_TRUE(r.Session.WaitForExit(15000)) << r.Screen().Dump();
    EXPECT_EQ(r.Session.ExitCode(), 0);
    EXPECT_NE(r.Folder.File("94ALPHA.DAT"), kRoster) << rows << " rows";
  }
}

TEST(WineEndToEnd, TheFolderArgumentBecomesDriveC) {
  SKIP_WITHOUT_WINE();
  {
    WineConverter r(25, 80, {}, "season\\league");
    ASSERT_TRUE(r.Shows(3, kTitle3)) << r.Screen().Dump();
    r.Session.Type("94");
    ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
    EXPECT_TRUE(r.ShowsAt(14, 6, " 94SUB.DAT ")) << "no \"..\" above the root of drive C:\n" << r.Screen().Dump();
    r.Session.Type("\x1b");
    r.EndAtTheExitPrompt();
  }
  WineConverter r(25, 80, {}, "no such folder");
  ASSERT_TRUE(r.Session.WaitForExit(15000));
  EXPECT_EQ(r.Session.ExitCode(), 2);
  EXPECT_NE(r.Screen().Dump().find("nameconv: cannot use 'no such folder' as drive C: (No such file or directory)"),
            std::string::npos)
      << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Dump().find(kTitle1), std::string::npos) << "the console was not taken";
}

// After the console is given back the outcome line is written once more, to standard
// output, so that the shell (or a log) keeps it.
TEST(WineEndToEnd, TheOutcomeLineStaysOnStandardOutputOnce) {
  SKIP_WITHOUT_WINE();
  {
    WineConverter r;
    r.UpToThePicker();
    r.Session.Type("\x1b[B\r");
    ASSERT_TRUE(r.Shows(5, kConvertedLine, 1)) << r.Screen().Dump();
    r.EndAtTheExitPrompt();
    r.ExpectConsoleGivenBack();
    ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Screen().Dump().find(kConvertedLine) != std::string::npos; }, 5000))
        << r.Screen().Dump();
    std::string dump = r.Screen().Dump();
    EXPECT_EQ(dump.find(kConvertedLine), dump.rfind(kConvertedLine)) << "once\n" << dump;
  }
  // To a log: the line there alone, with Windows' line end; the same when nothing was converted.
  for (bool convert : {true, false}) {
    Scratch logs;
    const std::string log = logs.Dir + "/log";
    WineConverter r(25, 80, {}, nullptr, log);
    r.UpToThePicker();
    r.Session.Type(convert ? "\x1b[B\r" : "\x1b");
    ASSERT_TRUE(r.Shows(5, convert ? kConvertedLine : kProblem, 1)) << r.Screen().Dump();
    r.EndAtTheExitPrompt();
    EXPECT_EQ(ReadFile(log), std::string(convert ? kConvertedLine : kProblem) + "\r\n");
  }
}

// A break that comes as a console control event, not as a key, goes through the control
// handler, on a thread of its own: on Windows Ctrl-Break always comes so. Wine's console
// in a terminal cannot raise the event for another program (GenerateConsoleCtrlEvent
// fails there), but wine turns a SIGINT to the program into the same event.
TEST(WineEndToEnd, ABreakThroughTheControlHandlerEndsWith255) {
  SKIP_WITHOUT_WINE();
  WineConverter r;
  r.UpToThePicker();
  r.Session.Signal(SIGINT);
  ASSERT_TRUE(r.Session.WaitForExit(15000)) << r.Screen().Dump();
  EXPECT_EQ(r.Session.ExitCode(), 255);
  r.ExpectConsoleGivenBack();
  r.Folder.ExpectUntouched();
}

// A Windows shell hands "94*.dat" over as typed: the program expands FILE arguments
// itself, and an argument that matches nothing stays as it was, with its error.
TEST(WineEndToEnd, WildcardsInFileArgumentsAreExpanded) {
  SKIP_WITHOUT_WINE();
  Scratch f;
  std::string prefix = ::Run("'" + std::string(WINE_RUN) + "' --prefix");
  std::string out = ::Run("cd '" + f.Season + "' && NAMECONV_WINEPREFIX='" + prefix + "' '" + WINE_RUN + "' '" + f.Exe +
                        "' --convert '94*.dat' 'league\\9?sub.dat' '96*.dat' </dev/null 2>&1; echo \"exit $?\"");
  EXPECT_EQ(out,
            "94ALPHA.DAT: converted, 5 name fields changed\r\n"
            "94BRAVO.DAT: converted, 2 name fields changed\r\n"
            "league\\94SUB.DAT: converted, 2 name fields changed\r\n"
            "96*.dat: not converted: No such file or directory\r\n"
            "exit 1");
  EXPECT_NE(f.File("94ALPHA.DAT"), kRoster);
  EXPECT_NE(f.File("94BRAVO.DAT"), kOtherRoster);
  EXPECT_NE(f.File("LEAGUE/94SUB.DAT"), kOtherRoster);
  EXPECT_EQ(f.File("95OTHER.DAT"), kOtherRoster);
}

// The picker hides the cursor by its shape; the console's cursor then keeps its size, as
// a console told a new size while hiding it may leave a caret of that size (wine's does).
TEST(WineEndToEnd, HidingTheCursorKeepsItsSize) {
  SKIP_WITHOUT_WINE();
  WineConverter r;
  ASSERT_TRUE(r.Shows(3, kTitle3)) << r.Screen().Dump();
  std::string shown = r.Cursor();
  ASSERT_EQ(shown.substr(0, 7), "cursor ") << shown;
  EXPECT_EQ(shown.back(), '1') << "shown in the year field: " << shown;
  r.UpToThePicker();
  EXPECT_EQ(r.Cursor(), shown.substr(0, shown.size() - 1) + "0") << "hidden in the picker, the same size";
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
}

// As on a PC, the program's colour is that of the cell under the cursor when it starts:
// after "color 1F" the screen is white on blue, the title included.
TEST(WineEndToEnd, TheStartColourIsTheConsolesColourUnderTheCursor) {
  SKIP_WITHOUT_WINE();
  WineConverter r(25, 80, {}, nullptr, "", "1F");
  ASSERT_TRUE(r.Shows(3, kTitle3, 1)) << r.Screen().Dump();
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Screen().Cell(40, 20).Bg == 1; }, 10000))
      << "a blank cell on blue";
  EXPECT_EQ(r.Screen().Cell(1, 1).Bg, 1) << "the title on blue";
  EXPECT_EQ(r.Screen().Cell(1, 1).Fg, 15);
  r.Session.Type("94");
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
  r.Session.Type("\x1b");
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Cell(1, 5).Bg, 1) << "the outcome in yellow on the start colour's blue";
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

TEST(WineEndToEnd, AConsoleSmallerThanEightyByTenIsRefused) {
  SKIP_WITHOUT_WINE();
  for (auto [rows, columns] : {std::pair<int, int>{25, 79}, {9, 80}}) {
    WineConverter r(rows, columns);
    ASSERT_TRUE(r.Session.WaitForExit(15000));
    EXPECT_EQ(r.Session.ExitCode(), 1);
    std::string message = "nameconv: the console must be at least 80 columns by 10 rows; it is " +
                          std::to_string(columns) + " by " + std::to_string(rows);
    EXPECT_NE(r.Screen().Dump().find(message), std::string::npos) << r.Screen().Dump();
    r.Folder.ExpectUntouched();
  }
}

}  // namespace

// After the end the console says what the history could not keep, and that a file had
// been converted before and how to undo it; the conversion itself is as always.
TEST(WineEndToEnd, AfterTheEndTheConsoleTellsWhatTheHistoryCouldNotKeepAndAConversionBefore) {
  SKIP_WITHOUT_WINE();
  Scratch state;
  const std::string own = state.Dir + "/state";
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((own + "/nameconv").c_str(), 0777), 0);
  ASSERT_EQ(chmod((own + "/nameconv").c_str(), 0777), 0);  // others may write: not used
  const char* notes[] = {"94ALPHA.DAT was converted, but it cannot be undone: the state folder", nullptr,
                         "94ALPHA.DAT had been converted before, on "};
  const std::string season = OnZ(state.Season);  // one season for the three runs
  for (const char* note : notes) {
    if (note == nullptr) {
      ASSERT_EQ(chmod((own + "/nameconv").c_str(), 0700), 0);
    }
    WineConverter r(25, 80, {}, season.c_str(), "", "", own);
    r.UpToThePicker();
    r.Session.Type("\x1b[B\r");
    ASSERT_TRUE(r.Shows(5, kConvertedLine, 1)) << r.Screen().Dump();
    r.EndAtTheExitPrompt();
    r.Session.Pump(500);
    std::string dump = r.Screen().Dump();
    if (note == nullptr) {
      EXPECT_EQ(dump.find("nameconv: "), std::string::npos) << dump;
      continue;
    }
    ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Screen().Dump().find(note) != std::string::npos; }, 5000))
        << r.Screen().Dump();
  }
  EXPECT_NE(state.File("94ALPHA.DAT"), kRoster);
}
