// The converter run in a terminal on a scratch season folder: what the end-to-end tests
// share (the folder and its rosters, the session and its checks).
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace e2e {

// Sets up one end-to-end run: a scratch folder of rosters with known bytes, and the converter
// started in that folder on a pseudo-terminal. A test constructs a Converter, types its way to the
// picker, chooses or cancels there, leaves through the exit prompt, then compares the files and
// the terminal's state with what they were. Screen positions are given column first, then row. The
// program draws in its own time, so the helpers wait for a screen state before they send the next
// key.
constexpr const char* kTitle1 = "Valdorik";
constexpr const char* kTitle2 = "Player Name Converter for Newer .DAT Files";
constexpr const char* kTitle3 = "Type the two digit year for the files to be converted";
constexpr const char* kProblem = "msg: File Problem - File has NOT been converted";
constexpr const char* kExitPrompt = "Press <ENTER> to Exit program";

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// A roster as the game writes it, and the same roster converted.
inline const std::string kRoster = Lines({
    "A01 0412  Quillbury, T      07 .287",
    "A02 0519  Marsk,D           12 .251",
    "A03 0233 XPellam, R         04 .266",
    "A04 0388  Tennerley         09 .198",
    "A05 0101  Dunmoor, J, Jr.   05 .240",
    "A06 0777 KBrack,",
});
// Line lengths stay the same: the letter after the comma and the character in front of the name
// change places. In A01 the T moves to the front and leaves a blank behind; in A03 the X and the R
// swap. A name with no comma is unchanged, both initials in A05 turn blank, and in A06, where
// nothing follows the comma, the K becomes a blank.
inline const std::string kConverted = Lines({
    "A01 0412 TQuillbury,        07 .287",
    "A02 0519 DMarsk,            12 .251",
    "A03 0233 RPellam, X         04 .266",
    "A04 0388  Tennerley         09 .198",
    "A05 0101 JDunmoor,  ,  r.   05 .240",
    "A06 0777  Brack,",
});
inline const std::string kOtherRoster =
    Lines({"B01 0100  Harrowgate, P   11 .301", "B02 0200  Lintel,Q"});

// A size as the full form shows it: right-justified in 8 columns.
inline std::string SizeField(size_t size) {
  // Room for at most eight digits: with more, the unsigned subtraction below would wrap. A size of
  // 55 gives six blanks and then 55.
  std::string digits = std::to_string(size);
  return std::string(8 - digits.size(), ' ') + digits;
}

// Binary mode keeps each \r\n as it is on disk. A file that can't be opened reads as empty, so a
// missing roster shows up as a failed comparison.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::set<std::string> Names(const std::string& folder) {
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
    // mkdtemp writes the unique name over the X's, so this has to be a writable array.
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
    // Comparing the whole set of names also catches a stray file left behind, not just a missing
    // roster.
    EXPECT_EQ(Names(Path), (std::set<std::string>{"94ALPHA.DAT", "94BRAVO.DAT", "95OTHER.DAT",
                                                  "NOTES.TXT", "LEAGUE"}));
  }
};

struct Converter {
  // Declared before Session because the constructor needs its path to start the program; it is
  // also destroyed after Session, so the folder outlives it.
  Season Folder;
  PtySession Session;

  explicit Converter(int rows = 25, int columns = 80, std::vector<std::string> environment = {},
                     const std::string& standardOutput = "", bool jobControl = false,
                     bool background = false)
      : Session(rows, columns) {
    PtySession::Options o;
    o.Folder = Folder.Path;
    o.Environment = environment;
    o.StandardOutput = standardOutput;
    o.JobControl = jobControl;
    o.Background = background;
    // ASSERT_TRUE can't be used in a constructor, as it returns a value; a failed start is
    // recorded here and the test body still runs.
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
    // The window's title can be on screen before its list, so wait for the highlight on the first
    // entry too. A failed ASSERT leaves only this function, not the calling test.
    ASSERT_TRUE(Session.WaitUntil([&] { return Screen().Cell(15, 6).Bg == 3; })) << Screen().Dump();
  }

  // The row of list entry n (1-based) of the full form is highlighted, and no other.
  bool Highlighted(int n) const {
    // Rows 6 to 13 hold entries 1 to 8, so entry 2 is row 7. Both ends of each row are checked,
    // which rejects a half-drawn highlight. For n outside 1 to 8 the result is true when no row is
    // highlighted.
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
    // The prompt stands two rows below the outcome: row 7 for the usual outcome in row 5.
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
    EXPECT_EQ(Session.SttySaved(), Session.SttyBefore()) << "stty -g";
    EXPECT_EQ(Session.InputLeft(), 0u);
  }
};

}  // namespace e2e
