// Whole runs of the converter on the sim with the real picker, driven by keys as a user
// types them: the picker lists subfolders first, then the matching files in search order.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/roster.h"
#include "platform/sim/sim.h"
#include "platform/textfile.h"

namespace {

constexpr uint8_t kStart = 0x17;   // start-up colour: grey on blue
constexpr uint8_t kField = 0x1F;   // colour 15 on it
constexpr uint8_t kOutput = 0x1E;  // colour 14 on it

const std::string kPath = "C:\\94ALL.DAT";
const std::string kProblem = "msg: File Problem - File has NOT been converted";
const std::string kPrompt = "Press <ENTER> to Exit program";

const std::string kBefore =
    "A01 0412  Quillbury, T      07 .287\r\n"
    "A02 0519  Marsk,D           12 .251\r\n"
    "A03 0233 XPellam, R         04 .266\r\n"
    "A04 0388  Tennerley         09 .198\r\n"
    "A05 0101  Dunmoor, J, Jr.   05 .240\r\n"
    "A06 0777 KBrack,\r\n";
const std::string kAfter =
    "A01 0412 TQuillbury,        07 .287\r\n"
    "A02 0519 DMarsk,            12 .251\r\n"
    "A03 0233 RPellam, X         04 .266\r\n"
    "A04 0388  Tennerley         09 .198\r\n"
    "A05 0101 JDunmoor,  ,  r.   05 .240\r\n"
    "A06 0777  Brack,\r\n";

std::string Many(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += "A01 0412  Quillbury, T      07 .287\r\n";
  return s;
}

using Keys = std::vector<uint16_t>;

Keys K(const std::string& s) {
  Keys k;
  for (char c : s) k.push_back(sim::Key(c));
  return k;
}
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Keys kEnter = K("\r");
const Keys kEsc = {sim::Key(27)};
const Keys kDown = {sim::Extended(sim::kDown)};

struct DriverRun {
  sim::RunResult result;
  std::string waiting;  // set when the program still waited for a key at the script's end
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseRosterText();  // a run stopped by an error keeps its blocks until the sim resets
    sim::Reset();
    TakeIoError();
    sim::FillScreen('#', 0x80 | kStart);  // junk to be cleared; blink is dropped
    sim::SetIdlePollLimit(2000);
  }
  // A run stopped inside the picker leaves its blocks with the sim: give them back.
  void TearDown() override {
    ReleaseRosterText();
    sim::Reset();
  }

  DriverRun Run(const Keys& keys = {}) {
    sim::TypeKeys(keys);
    DriverRun run;
    try {
      run.result = sim::Run([] { RunProgram(); });
    } catch (const sim::ScriptExhausted& e) {
      run.waiting = e.what();
    }
    return run;
  }

  std::string Row(int row) { return sim::TextAt(1, row); }

  // The row's text up to its last non-space character.
  std::string RowText(int row) {
    std::string s = Row(row);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // True when count cells from (column, row) all have attribute a.
  bool AllAttr(int column, int row, int count, uint8_t a) {
    for (int i = 0; i < count; ++i)
      if (sim::AttrAt(column + i, row) != a) return false;
    return true;
  }

  // The names on the picker's list rows (6 to 13 of its full-form window).
  std::set<std::string> Listed() {
    std::set<std::string> names;
    for (int r = 6; r <= 13; ++r) {
      std::string name = sim::TextAt(15, r, 12);
      name.erase(name.find_last_not_of(' ') + 1);
      if (!name.empty()) names.insert(name);
    }
    return names;
  }
};

TEST_F(DriverTest, TheYearChoosesWhatThePickerLists) {
  struct Case {
    const char* name;
    Keys keys;
    std::string field;  // row 4 as the field left it
    std::set<std::string> listed;
  };
  const std::set<std::string> all = {"ARCHIVE", "94EAST.DAT", "94WEST.DAT", "95NORTH.DAT",
                                     "9X.DAT",  "ABC.DAT"};
  const std::set<std::string> nines = {"ARCHIVE", "94EAST.DAT", "94WEST.DAT", "95NORTH.DAT",
                                       "9X.DAT"};
  const std::vector<Case> cases = {
      {"Enter at once gives every .dat file", kEnter, "  .", all},
      {"two digits end the field by themselves", K("94"), "94.",
       {"ARCHIVE", "94EAST.DAT", "94WEST.DAT"}},
      {"one digit and Enter", K("9") + kEnter, "9 .", nines},
      {"letters upper-cased", K("ab"), "AB.", {"ARCHIVE", "ABC.DAT"}},
      {"a leading space is trimmed", K(" 9"), " 9.", nines},
      {"Esc in the field", K("9") + kEsc, "9 .", all},
  };
  for (const auto& c : cases) {
    SetUp();
    sim::AddFolder("C:\\ARCHIVE");
    for (const char* f : {"94EAST.DAT", "94WEST.DAT", "95NORTH.DAT", "9X.DAT", "ABC.DAT",
                          "94NOTE.TXT", "94EAST.BAK"})
      sim::AddFile(std::string("C:\\") + f, kBefore);
    DriverRun run = Run(c.keys);
    ASSERT_FALSE(run.waiting.empty()) << c.name << ": the picker waits for a key";
    EXPECT_EQ(RowText(4).substr(0, 3), c.field) << c.name;
    EXPECT_EQ(Listed(), c.listed) << c.name;
    EXPECT_EQ(sim::ScriptLeft(), 0u) << c.name;
  }
}

TEST_F(DriverTest, ConvertsTheChosenFileAndShowsTheScreenOfTheTable) {
  const std::string rest = "\r\nNotes, kept as they are\rsecond\n" + std::string(3000, 'z');
  sim::AddFolder("C:\\ARCHIVE");
  sim::AddFile("C:\\94EAST.DAT", kBefore);
  sim::AddFile("C:\\94WEST.DAT", kBefore + rest + "\x1a" "after the end");
  // ARCHIVE, 94EAST.DAT, 94WEST.DAT: two Downs reach the third.
  DriverRun run = Run(K("94") + kDown + kDown + kEnter);  // no Enter for the exit prompt
  ASSERT_FALSE(run.waiting.empty()) << "waits at the exit prompt";
  EXPECT_EQ(sim::FileContent("C:\\94WEST.DAT"), kAfter + rest + "\x1a" "after the end") << "the Ctrl-Z and all after it come back";
  EXPECT_EQ(sim::FileContent("C:\\94EAST.DAT"), kBefore);
  EXPECT_EQ(sim::OpenHandles(), 0);
  EXPECT_EQ(sim::HeapBlocksInUse(), 0) << "the picker's and the roster's blocks are given back";

  const std::string converted = "msg: File - C:\\94WEST.DAT - has been converted";
  const std::vector<std::string> rows = {
      "Valdorik", "Player Name Converter for Newer .DAT Files",
      "Type the two digit year for the files to be converted", "94.", converted, "", kPrompt};
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(RowText(r), rows[r - 1]) << "row " << r;
  for (int r = 8; r <= 25; ++r) EXPECT_EQ(RowText(r), "") << "row " << r << ": no trace of the picker";

  for (int r = 1; r <= 3; ++r) EXPECT_TRUE(AllAttr(1, r, 80, kStart)) << "row " << r;
  EXPECT_TRUE(AllAttr(1, 4, 2, kField));
  EXPECT_TRUE(AllAttr(3, 4, 78, kStart)) << "the dot and the rest of row 4";
  const int length = static_cast<int>(converted.size());
  EXPECT_TRUE(AllAttr(1, 5, length, kOutput));
  EXPECT_TRUE(AllAttr(length + 1, 5, 80 - length, kStart));
  EXPECT_TRUE(AllAttr(1, 6, 80, kStart));
  EXPECT_TRUE(AllAttr(1, 7, static_cast<int>(kPrompt.size()), kOutput));
  for (int r = 8; r <= 25; ++r) EXPECT_TRUE(AllAttr(1, r, 80, kStart)) << "row " << r;
  EXPECT_EQ(sim::CursorColumn(), static_cast<int>(kPrompt.size()) + 1);
  EXPECT_EQ(sim::CursorRow(), 7);
}

TEST_F(DriverTest, EnterEndsTheRunWithAClearScreenAndCodeZero) {
  sim::AddFile(kPath, kBefore);
  DriverRun run = Run(K("94") + kEnter + kEnter);
  ASSERT_TRUE(run.waiting.empty()) << run.waiting;
  EXPECT_TRUE(run.result.Ended);
  EXPECT_EQ(run.result.ExitCode, 0);
  EXPECT_EQ(run.result.StandardOutput, "");
  EXPECT_EQ(sim::FileContent(kPath), kAfter);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(RowText(r), "") << "row " << r;
    EXPECT_TRUE(AllAttr(1, r, 80, kOutput)) << "cleared in the current colour, row " << r;
  }
  EXPECT_EQ(sim::CursorColumn(), 1);
  EXPECT_EQ(sim::CursorRow(), 1);
}

TEST_F(DriverTest, NoFileChosenOpensNothing) {
  // Esc and a year without files are whole-run cases; these end before any key is read.
  struct Case {
    const char* name;
    std::function<void()> setup;
  };
  const std::vector<Case> cases = {
      {"no memory for the saved screen", [] { sim::SetHeapBudget(25 * 160 - 1); }},
      {"current directory unreadable", [] { sim::FailCurrentDirectory(true); }},
  };
  for (const auto& c : cases) {
    for (bool enter : {false, true}) {
      SetUp();
      sim::AddFile(kPath, kBefore);
      c.setup();
      DriverRun run = Run(enter ? K("94") + kEnter : K("94"));
      EXPECT_EQ(sim::FileContent(kPath), kBefore) << c.name;
      EXPECT_EQ(sim::OpenHandles(), 0) << c.name;
      if (enter) {
        ASSERT_TRUE(run.waiting.empty()) << c.name << ": " << run.waiting;
        EXPECT_EQ(run.result.ExitCode, 0) << c.name;
        continue;
      }
      ASSERT_FALSE(run.waiting.empty()) << c.name << ": waits at the exit prompt";
      EXPECT_EQ(RowText(5), kProblem) << c.name;
      EXPECT_EQ(RowText(6), "") << c.name;
      EXPECT_EQ(RowText(7), kPrompt) << c.name;
      EXPECT_TRUE(AllAttr(1, 5, static_cast<int>(kProblem.size()), kOutput)) << c.name;
    }
  }
}

TEST_F(DriverTest, FailuresShowTheProblemLineAndKeepTheFile) {
  const std::string withRest = kBefore + "\r\n" + std::string(10000, 'n');
  const std::string small = kBefore.substr(0, 3 * 37);  // less than one buffer
  ASSERT_LT(small.size(), TextBufferSize);
  struct Case {
    const char* name;
    std::string content;
    uint8_t attribute;
    std::function<void()> inject;
  };
  const std::vector<Case> cases = {
      {"gone before it is opened", kBefore, 0x20, [] { sim::FailOpen(kPath, 2); }},
      {"too many open files", kBefore, 0x20, [] { sim::SetHandleLimit(0); }},
      {"drive not ready", kBefore, 0x20, [] { sim::FailOpen(kPath, 21, 2); }},
      {"read-only file", kBefore, 0x21, [] {}},
      {"create refused", kBefore, 0x20, [] { sim::FailCreate(kPath, 5); }},
      {"write-protected disk", kBefore, 0x20, [] { sim::FailCreate(kPath, 19, 0); }},
      {"final close fails", kBefore, 0x20, [] { sim::FailClose(kPath, 5); }},
      {"disk full at the final write", small, 0x20, [] { sim::ShortWriteAfter(kPath, 10); }},
      // Enough for the picker's saved screen and list, not for the text after the roster.
      {"no heap for the rest", withRest, 0x20, [] { sim::SetHeapBudget(6000); }},
  };
  for (const auto& c : cases) {
    SetUp();
    sim::AddFile(kPath, c.content, c.attribute);
    c.inject();
    DriverRun run = Run(K("94") + kEnter);
    ASSERT_FALSE(run.waiting.empty()) << c.name << ": waits at the exit prompt";
    EXPECT_EQ(RowText(5), kProblem) << c.name;
    EXPECT_EQ(RowText(7), kPrompt) << c.name;
    EXPECT_EQ(sim::FileContent(kPath), c.content) << c.name;
    EXPECT_EQ(sim::Attributes(kPath), c.attribute) << c.name;
    EXPECT_EQ(sim::HeapBlocksInUse(), 0) << c.name;
  }
}

TEST_F(DriverTest, ErrorsWhileReadingOrWritingStopWithTheReport) {
  struct Case {
    const char* name;
    std::function<void()> inject;
    int code;
  };
  const std::string big = Many(20);  // several buffers' worth
  const std::vector<Case> cases = {
      {"disk full while writing", [] { sim::ShortWriteAfter(kPath, 50); }, 101},
      {"read error", [] { sim::FailRead(kPath, 30); }, 30},
      {"device error while reading", [] { sim::FailRead(kPath, 21, 2); }, 152},
  };
  for (const auto& c : cases) {
    SetUp();
    sim::AddFile(kPath, big);
    c.inject();
    DriverRun run = Run(K("94") + kEnter + kEnter);
    ASSERT_TRUE(run.waiting.empty()) << c.name << ": " << run.waiting;
    EXPECT_TRUE(run.result.Ended) << c.name;
    EXPECT_EQ(run.result.ExitCode, c.code) << c.name;
    char start[32];
    std::snprintf(start, sizeof start, "Runtime error %03d at ", c.code);
    EXPECT_EQ(run.result.StandardOutput.rfind(start, 0), 0u) << c.name << run.result.StandardOutput;
    EXPECT_EQ(sim::FileContent(kPath), big) << c.name << ": the old file stays";
    EXPECT_EQ(sim::ScriptLeft(), 1u) << c.name << ": the exit prompt never came";
  }
}

TEST_F(DriverTest, ExitPromptIgnoresEveryKeyButEnter) {
  const Keys ignored = {
      sim::Key('x'), sim::Key(27), sim::Key(' '), sim::Key('\n'), sim::Extended(sim::kF1),
      sim::Extended(sim::kUp), sim::Extended(13),  // an extended key whose code is 13
  };
  sim::AddFile(kPath, kBefore);
  DriverRun run = Run(K("94") + kEsc + ignored);
  ASSERT_FALSE(run.waiting.empty()) << "still at the prompt";
  EXPECT_EQ(sim::ScriptLeft(), 0u) << "every key was read";
  EXPECT_EQ(RowText(5), kProblem);
  EXPECT_EQ(RowText(7), kPrompt) << "nothing echoed, nothing cleared";

  SetUp();
  sim::AddFile(kPath, kBefore);
  run = Run(K("94") + kEsc + ignored + kEnter);
  EXPECT_TRUE(run.result.Ended) << run.waiting;
  EXPECT_EQ(run.result.ExitCode, 0);
  EXPECT_EQ(RowText(7), "");
  EXPECT_EQ(sim::FileContent(kPath), kBefore);
}

TEST_F(DriverTest, CtrlBreakEndsTheRunAtOnce) {
  // A break is noticed at the next key read or console write; each case lets the
  // program take one ignored key at the wait in question first, so that the break
  // reaches it there.
  struct Case {
    const char* name;
    Keys before;  // keys taken before the break
    int caretColumn, caretRow;
    std::string content;  // the file afterwards
  };
  const int promptEnd = static_cast<int>(kPrompt.size()) + 1;
  const std::vector<Case> cases = {
      {"in the empty year field", K("\b"), 1, 4, kBefore},
      {"after one digit", K("9-"), 2, 4, kBefore},
      {"in the picker", K("94") + kDown, 1, 5, kBefore},
      {"at the exit prompt", K("94") + kDown + kEnter + K("x"), promptEnd, 7, kAfter},
  };
  for (const auto& c : cases) {
    SetUp();
    sim::AddFolder("C:\\ARCHIVE");
    sim::AddFile(kPath, kBefore);
    sim::TypeKeys(c.before);
    sim::PressBreak();
    // ARCHIVE then 94ALL.DAT: were the break missed, Down and Enter would convert.
    DriverRun run = Run(kDown + kEnter + kEnter);
    ASSERT_TRUE(run.waiting.empty()) << c.name << ": " << run.waiting;
    EXPECT_TRUE(run.result.Ended) << c.name;
    EXPECT_EQ(run.result.ExitCode, 255) << c.name;
    EXPECT_EQ(run.result.StandardOutput, "") << c.name;
    EXPECT_EQ(sim::TextAt(c.caretColumn, c.caretRow, 2), "^C") << c.name;
    EXPECT_EQ(sim::CursorColumn(), 1) << c.name;
    EXPECT_EQ(sim::CursorRow(), c.caretRow + 1) << c.name;
    EXPECT_EQ(sim::FileContent(kPath), c.content) << c.name;
    EXPECT_EQ(sim::OpenHandles(), 0) << c.name;
    EXPECT_EQ(sim::ScriptLeft(), 3u) << c.name << ": no key read after the break";
  }
}

TEST_F(DriverTest, ModulesStartInOrderBeforeThePicker) {
  // A VGA in its monochrome mode with 43 rows, and a mouse.
  auto machine = [] {
    sim::SetVideoMode(7);
    sim::SetFontRowsAnswer(42);
    sim::SetMouseInstalled(true);
    sim::FillScreen('#', 0x07);
    sim::AddFile("C:\\94A.DAT", kBefore);
    sim::AddFile("C:\\94B.DAT", kBefore);
  };
  // In the picker: the window is drawn in monochrome video memory in the monochrome
  // colours (frame 15 on 0), below the title that the console wrote on a cleared screen.
  machine();
  DriverRun run = Run(K("94"));
  ASSERT_FALSE(run.waiting.empty());
  EXPECT_EQ(RowText(1), "Valdorik");
  EXPECT_NE(sim::CharAt(13, 5), ' ') << "the frame's corner";
  EXPECT_EQ(sim::AttrAt(13, 5), 0x0F);
  for (int r = 26; r <= 43; ++r) EXPECT_EQ(RowText(r), "") << "row " << r << " cleared too";

  // The mouse works in the picker, with the picker's wider sideways threshold: in the
  // brief form a pointer three cells to the right is no move, so the left button
  // chooses the first file.
  SetUp();
  machine();
  sim::TypeKeys(K("94 "));
  sim::MouseStep(3 * 8, 0, 0);
  sim::MouseStep(0, 0, 1);
  run = Run();
  ASSERT_FALSE(run.waiting.empty()) << "at the exit prompt";
  EXPECT_EQ(RowText(5), "msg: File - C:\\94A.DAT - has been converted");
  EXPECT_EQ(sim::FileContent("C:\\94A.DAT"), kAfter);
  EXPECT_EQ(sim::FileContent("C:\\94B.DAT"), kBefore);
}

// Folders below the root whose names bring a file's path to a given length.
class LongPathTest : public DriverTest {
 protected:
  // C:\SEASON01\...\SEASON07 is the current directory (62 characters after "C:\");
  // its subfolder SUBF holds the files, whose paths are 71 characters plus the name.
  std::string Folder() {
    std::string dir = "C:";
    for (int i = 1; i <= 7; ++i) dir += "\\SEASON0" + std::to_string(i);
    return dir;
  }
  void MakeFolders() {
    sim::AddFolder(Folder() + "\\SUBF");
    sim::SetCurrentDirectory(Folder());
  }
};

TEST_F(LongPathTest, A79CharacterPathIsConvertedAndWraps) {
  MakeFolders();
  const std::string path = Folder() + "\\SUBF\\94AL.DAT";
  ASSERT_EQ(path.size(), 79u);
  sim::AddFile(path, kBefore);
  // "..", SUBF; in SUBF: "..", 94AL.DAT.
  DriverRun run = Run(K("94") + kDown + kEnter + kDown + kEnter);
  ASSERT_FALSE(run.waiting.empty()) << "at the exit prompt";
  EXPECT_EQ(sim::FileContent(path), kAfter);
  const std::string line = "msg: File - " + path + " - has been converted";
  EXPECT_EQ(Row(5) + RowText(6), line);
  EXPECT_EQ(RowText(7), "");
  EXPECT_EQ(RowText(8), kPrompt);
}

TEST_F(LongPathTest, APathLongerThanAFileNameHoldsIsNeverOpened) {
  // A file name keeps 79 characters: cut, this path would name 94ALL.DA. Whether the
  // picker refuses it (Esc then leaves the picker) or the driver does (Esc is then
  // ignored at the exit prompt), nothing is opened.
  MakeFolders();
  const std::string path = Folder() + "\\SUBF\\94ALL.DAT";
  ASSERT_EQ(path.size(), 80u);
  const std::string cut = path.substr(0, 79);
  sim::AddFile(path, kBefore);
  sim::AddFile(cut, kBefore);
  DriverRun run = Run(K("94") + kDown + kEnter + kDown + kEnter + kEsc);
  ASSERT_FALSE(run.waiting.empty()) << "at the exit prompt";
  EXPECT_EQ(RowText(5), kProblem);
  EXPECT_EQ(RowText(7), kPrompt);
  EXPECT_EQ(sim::FileContent(path), kBefore);
  EXPECT_EQ(sim::FileContent(cut), kBefore) << "no other file is touched";
  EXPECT_EQ(sim::OpenHandles(), 0);
}

}  // namespace
