// Whole runs of the converter on the sim, with a stand-in picker.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/roster.h"
#include "platform/sim/sim.h"
#include "platform/textfile.h"
#include "tests/app/pick_file_double.h"

namespace {

constexpr uint8_t kStart = 0x17;   // start-up colour: grey on blue
constexpr uint8_t kField = 0x1F;   // colour 15 on it
constexpr uint8_t kOutput = 0x1E;  // colour 14 on it

const std::string kPath = "C:\\ROSTERS\\94ALL.DAT";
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
    pick_double::Reset();
    sim::FillScreen('#', 0x80 | kStart);  // junk to be cleared; blink is dropped
    sim::SetIdlePollLimit(2000);
  }

  void Choose(const std::string& path, int16_t result = 0) {
    pick_double::Next.Path = path;
    pick_double::Next.Result = result;
  }

  DriverRun Run(const std::vector<uint16_t>& keys = {}) {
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
};

std::vector<uint16_t> Keys(const std::string& s) {
  std::vector<uint16_t> k;
  for (char c : s) k.push_back(sim::Key(c));
  return k;
}

TEST_F(DriverTest, ConvertsTheChosenFileAndShowsTheScreenOfTheTable) {
  sim::AddFile(kPath, kBefore);
  Choose(kPath);
  DriverRun run = Run(Keys("94"));  // no Enter: the run stops at the exit prompt
  ASSERT_FALSE(run.waiting.empty()) << "waits at the exit prompt";
  EXPECT_EQ(pick_double::Calls.Request, "94*.dat");
  EXPECT_EQ(sim::FileContent(kPath), kAfter);
  EXPECT_EQ(sim::OpenHandles(), 0);

  const std::string converted = "msg: File - " + kPath + " - has been converted";
  const std::vector<std::string> rows = {
      "Valdorik", "Player Name Converter for Newer .DAT Files",
      "Type the two digit year for the files to be converted", "94.", converted, "", kPrompt};
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(RowText(r), rows[r - 1]) << "row " << r;
  for (int r = 8; r <= 25; ++r) EXPECT_EQ(RowText(r), "") << "row " << r << " cleared";

  for (int r = 1; r <= 3; ++r) EXPECT_TRUE(AllAttr(1, r, 80, kStart)) << "row " << r;
  EXPECT_TRUE(AllAttr(1, 4, 2, kField));
  EXPECT_TRUE(AllAttr(3, 4, 78, kStart)) << "the dot and the rest of row 4";
  EXPECT_TRUE(AllAttr(1, 5, static_cast<int>(converted.size()), kOutput));
  EXPECT_TRUE(AllAttr(static_cast<int>(converted.size()) + 1, 5,
                      80 - static_cast<int>(converted.size()), kStart));
  EXPECT_TRUE(AllAttr(1, 6, 80, kStart));
  EXPECT_TRUE(AllAttr(1, 7, static_cast<int>(kPrompt.size()), kOutput));
  EXPECT_EQ(sim::CursorColumn(), static_cast<int>(kPrompt.size()) + 1);
  EXPECT_EQ(sim::CursorRow(), 7);

  // The picker saw the title lines and the field, below which the driver goes on.
  EXPECT_EQ(pick_double::Calls.PickFileCalls, 1);
  EXPECT_EQ(pick_double::Calls.ScreenRows[0].substr(0, 8), "Valdorik");
  EXPECT_EQ(pick_double::Calls.ScreenRows[3].substr(0, 4), "94. ");
}

TEST_F(DriverTest, EnterEndsTheRunWithAClearScreenAndCodeZero) {
  sim::AddFile(kPath, kBefore);
  Choose(kPath);
  DriverRun run = Run(Keys("94\r"));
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

TEST_F(DriverTest, TextBeyondTheRosterComesBackAndItsMemoryIsReleased) {
  const std::string rest = "\r\nNotes, kept as they are\rsecond\n" + std::string(3000, 'z');
  sim::AddFile(kPath, kBefore + rest + "\x1a" "after the end");
  Choose(kPath);
  DriverRun run = Run(Keys("94\r"));
  ASSERT_TRUE(run.result.Ended) << run.waiting;
  EXPECT_EQ(run.result.ExitCode, 0);
  EXPECT_EQ(sim::FileContent(kPath), kAfter + rest);
  EXPECT_EQ(sim::HeapBlocksInUse(), 0);
}

TEST_F(DriverTest, TheYearMakesTheRequest) {
  const uint16_t esc = sim::Key(27);
  struct {
    std::vector<uint16_t> keys;
    std::string request;
  } cases[] = {
      {Keys("\r"), "*.dat"},   {Keys("94"), "94*.dat"}, {Keys("9\r"), "9*.dat"},
      {Keys("ab"), "AB*.dat"}, {Keys(" 9"), "9*.dat"},  {{esc}, "*.dat"},
  };
  for (const auto& c : cases) {
    SetUp();
    Choose("", 1);
    std::vector<uint16_t> keys = c.keys;
    keys.push_back(sim::Key('\r'));  // the exit prompt
    DriverRun run = Run(keys);
    EXPECT_TRUE(run.result.Ended) << c.request << run.waiting;
    EXPECT_EQ(pick_double::Calls.Request, c.request);
  }
}

TEST_F(DriverTest, NoFileChosenOpensNothing) {
  for (int16_t result : {1, 2, 3, 99}) {
    SetUp();
    sim::AddFile(kPath, kBefore);
    Choose(kPath, result);  // a path that must not be used
    DriverRun run = Run(Keys("94\r"));
    ASSERT_TRUE(run.waiting.empty()) << result << run.waiting;
    EXPECT_EQ(run.result.ExitCode, 0) << result;
    EXPECT_EQ(sim::FileContent(kPath), kBefore) << result;
  }
  // And the screen before the Enter.
  SetUp();
  Choose("", 1);
  Run(Keys("94"));
  EXPECT_EQ(RowText(5), kProblem);
  EXPECT_EQ(RowText(6), "");
  EXPECT_EQ(RowText(7), kPrompt);
  EXPECT_TRUE(AllAttr(1, 5, static_cast<int>(kProblem.size()), kOutput));
}

TEST_F(DriverTest, FailuresShowTheProblemLineAndKeepTheFile) {
  const std::string withRest = kBefore + "\r\nnotes after the roster\r\n";
  const std::string small = kBefore.substr(0, 3 * 37);  // less than one buffer
  ASSERT_LT(small.size(), TextBufferSize);
  struct Case {
    const char* name;
    std::string content;
    std::string chosen;
    uint8_t attribute;
    std::function<void()> inject;
  };
  const std::vector<Case> cases = {
      {"no such file", kBefore, "C:\\ROSTERS\\94NONE.DAT", 0x20, [] {}},
      {"no such folder", kBefore, "C:\\NOWHERE\\94ALL.DAT", 0x20, [] {}},
      {"too many open files", kBefore, kPath, 0x20, [] { sim::FailOpen(kPath, 4); }},
      {"drive not ready", kBefore, kPath, 0x20, [] { sim::FailOpen(kPath, 21, 2); }},
      {"read-only file", kBefore, kPath, 0x21, [] {}},
      {"create refused", kBefore, kPath, 0x20, [] { sim::FailCreate(kPath, 5); }},
      {"write-protected disk", kBefore, kPath, 0x20, [] { sim::FailCreate(kPath, 19, 0); }},
      {"final close fails", kBefore, kPath, 0x20, [] { sim::FailClose(kPath, 5); }},
      {"disk full at the final write", small, kPath, 0x20, [] { sim::ShortWriteAfter(kPath, 10); }},
      {"no heap for the rest", withRest, kPath, 0x20, [] { sim::SetHeapBudget(100); }},
  };
  for (const auto& c : cases) {
    SetUp();
    sim::AddFile(kPath, c.content, c.attribute);
    c.inject();
    Choose(c.chosen);
    DriverRun run = Run(Keys("94"));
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
    std::string content;
    std::function<void()> inject;
    int code;
  };
  const std::string big = Many(20);  // several buffers' worth
  const std::vector<Case> cases = {
      {"disk full while writing", big, [] { sim::ShortWriteAfter(kPath, 50); }, 101},
      {"read error", big, [] { sim::FailRead(kPath, 30); }, 30},
      {"device error while reading", big, [] { sim::FailRead(kPath, 21, 2); }, 152},
  };
  for (const auto& c : cases) {
    SetUp();
    sim::AddFile(kPath, c.content);
    c.inject();
    Choose(kPath);
    DriverRun run = Run(Keys("94\r"));
    ASSERT_TRUE(run.waiting.empty()) << c.name << ": " << run.waiting;
    EXPECT_TRUE(run.result.Ended) << c.name;
    EXPECT_EQ(run.result.ExitCode, c.code) << c.name;
    char start[32];
    std::snprintf(start, sizeof start, "Runtime error %03d at ", c.code);
    EXPECT_EQ(run.result.StandardOutput.rfind(start, 0), 0u) << c.name << run.result.StandardOutput;
    EXPECT_EQ(sim::FileContent(kPath), c.content) << c.name << ": the old file stays";
    EXPECT_EQ(sim::ScriptLeft(), 1u) << c.name << ": the exit prompt never came";
  }
}

TEST_F(DriverTest, ExitPromptIgnoresEveryKeyButEnter) {
  const std::vector<uint16_t> ignored = {
      sim::Key('x'), sim::Key(27), sim::Key(' '), sim::Key('\n'), sim::Extended(sim::kF1),
      sim::Extended(sim::kUp), sim::Extended(13),  // an extended key whose code is 13
  };
  Choose("", 1);
  std::vector<uint16_t> keys = Keys("94");
  keys.insert(keys.end(), ignored.begin(), ignored.end());
  DriverRun run = Run(keys);
  ASSERT_FALSE(run.waiting.empty()) << "still at the prompt";
  EXPECT_EQ(sim::ScriptLeft(), 0u) << "every key was read";
  EXPECT_EQ(RowText(7), kPrompt) << "nothing echoed, nothing cleared";

  SetUp();
  Choose("", 1);
  keys.push_back(sim::Key('\r'));
  run = Run(keys);
  EXPECT_TRUE(run.result.Ended);
  EXPECT_EQ(run.result.ExitCode, 0);
  EXPECT_EQ(RowText(7), "");
}

TEST_F(DriverTest, CtrlBreakEndsTheRunAtOnce) {
  // A break is noticed at the next key read or console write; each case lets the
  // program take one ignored key at the wait in question first, so that the break
  // reaches it there.
  struct Case {
    const char* name;
    std::vector<uint16_t> before;  // keys taken before the break
    int pickerKeys;                // key codes the stand-in picker reads
    int caretColumn, caretRow;
    std::string content;  // the file afterwards
  };
  const int promptEnd = static_cast<int>(kPrompt.size()) + 1;
  const std::vector<Case> cases = {
      {"in the empty year field", Keys("\b"), 0, 1, 4, kBefore},
      {"after one digit", Keys("9-"), 0, 2, 4, kBefore},
      {"in the picker", Keys("94x"), 2, 1, 5, kBefore},
      {"at the exit prompt", Keys("94x"), 0, promptEnd, 7, kAfter},
  };
  for (const auto& c : cases) {
    SetUp();
    sim::AddFile(kPath, kBefore);
    Choose(kPath);
    pick_double::Next.KeysToRead = c.pickerKeys;
    sim::TypeKeys(c.before);
    sim::PressBreak();
    DriverRun run = Run({sim::Key('\r'), sim::Key('\r')});
    ASSERT_TRUE(run.waiting.empty()) << c.name << ": " << run.waiting;
    EXPECT_TRUE(run.result.Ended) << c.name;
    EXPECT_EQ(run.result.ExitCode, 255) << c.name;
    EXPECT_EQ(run.result.StandardOutput, "") << c.name;
    EXPECT_EQ(sim::TextAt(c.caretColumn, c.caretRow, 2), "^C") << c.name;
    EXPECT_EQ(sim::CursorColumn(), 1) << c.name;
    EXPECT_EQ(sim::CursorRow(), c.caretRow + 1) << c.name;
    EXPECT_EQ(sim::FileContent(kPath), c.content) << c.name;
    EXPECT_EQ(sim::OpenHandles(), 0) << c.name;
    EXPECT_EQ(sim::ScriptLeft(), 2u) << c.name << ": no key read after the break";
  }
}

TEST_F(DriverTest, ModulesStartInOrderBeforeThePicker) {
  sim::SetVideoMode(7);  // a VGA in its monochrome mode, 43 rows
  sim::SetFontRowsAnswer(42);
  sim::SetMouseInstalled(true);
  Choose("", 1);
  DriverRun run = Run(Keys("94\r"));
  ASSERT_TRUE(run.result.Ended) << run.waiting;
  const auto& seen = pick_double::Calls;
  EXPECT_EQ(seen.StartPickerCalls, 1);
  EXPECT_EQ(seen.ConsoleRowsSeen, 43) << "the console started first";
  EXPECT_EQ(seen.VideoSegmentSeen, 0xB000) << "then the video module";
  EXPECT_EQ(seen.ScreenRowsSeen, 43);
  EXPECT_TRUE(seen.MousePresentSeen) << "then the keys module";
  EXPECT_TRUE(seen.PickerStartedFirst) << "all before the picker ran";
}

TEST_F(DriverTest, LongPathWrapsAndIsReportedExactlyAsReturned) {
  // 79 characters, the most a bound name keeps.
  std::string path = "C:\\Season";
  while (path.size() < 66) path += "\\Folder";
  path += "\\" + std::string(79 - path.size() - 5, 'x') + ".dat";
  ASSERT_EQ(path.size(), 79u);
  sim::AddFile(path, kBefore);
  Choose(path);
  Run(Keys("94"));
  EXPECT_EQ(sim::FileContent(path), kAfter);
  const std::string line = "msg: File - " + path + " - has been converted";
  EXPECT_EQ(Row(5) + RowText(6), line);
  EXPECT_EQ(RowText(7), "");
  EXPECT_EQ(RowText(8), kPrompt);
}

}  // namespace
