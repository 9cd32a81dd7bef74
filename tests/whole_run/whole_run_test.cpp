// The real program from start to end on the scripted PC: year, picker, conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "platform/sim/sim.h"

namespace {

const std::string kRoster =
    "A01 0412  Quillbury, T      07 .287\r\n"
    "A02 0519  Marsk,D           12 .251\r\n";
const std::string kConverted =
    "A01 0412 TQuillbury,        07 .287\r\n"
    "A02 0519 DMarsk,            12 .251\r\n";
const std::string kProblem = "msg: File Problem - File has NOT been converted";
const std::string kPrompt = "Press <ENTER> to Exit program";

std::vector<uint16_t> Keys(const std::string& s) {
  std::vector<uint16_t> keys;
  for (char c : s) keys.push_back(sim::Key(c));
  return keys;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<uint16_t> kDown = {sim::Extended(sim::kDown)};
const std::vector<uint16_t> kEnd = {sim::Extended(sim::kEnd)};
const std::vector<uint16_t> kEnter = {sim::Key('\r')};
const std::vector<uint16_t> kEsc = {sim::Key(27)};

class WholeRun : public ::testing::Test {
 protected:
  std::string waiting;
  sim::RunResult result;

  void SetUp() override {
    sim::Reset();
    sim::SetIdlePollLimit(2000);
    sim::AddFolder("C:\\ROSTERS");
    sim::AddFile("C:\\ROSTERS\\94ALL.DAT", kRoster);
    sim::AddFile("C:\\ROSTERS\\95ALL.DAT", kRoster);
    sim::AddFolder("C:\\ROSTERS\\OLD");
    sim::AddFile("C:\\ROSTERS\\OLD\\94OLD.DAT", kRoster);
    sim::SetCurrentDirectory("C:\\ROSTERS");
  }

  // Runs the program on keys; without a last Enter it stops at the exit prompt.
  void Run(const std::vector<uint16_t>& keys) {
    sim::TypeKeys(keys);
    try {
      result = sim::Run([] { RunProgram(); });
    } catch (const sim::ScriptExhausted& e) {
      waiting = e.what();
    }
  }

  std::string RowText(int row) {
    std::string s = sim::TextAt(1, row);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // The converter's screen at its exit prompt: the picker's window is gone.
  void ExpectOutcome(const std::string& line) {
    ASSERT_FALSE(waiting.empty()) << "stopped at the exit prompt";
    EXPECT_EQ(RowText(1), "Valdorik");
    EXPECT_EQ(RowText(4), "94.");
    EXPECT_EQ(RowText(5), line);
    EXPECT_EQ(RowText(6), "");
    EXPECT_EQ(RowText(7), kPrompt);
    for (int r = 8; r <= 25; ++r) EXPECT_EQ(RowText(r), "") << "row " << r;
    EXPECT_EQ(sim::HeapBlocksInUse(), 0);
    EXPECT_EQ(sim::OpenHandles(), 0);
  }
};

TEST_F(WholeRun, IntoASubfolderAndChoosingAFileThere) {
  // The list: "..", OLD, 94ALL.DAT; in OLD: "..", 94OLD.DAT.
  Run(Keys("94") + kDown + kEnter + kDown + kEnter);
  ExpectOutcome("msg: File - C:\\ROSTERS\\OLD\\94OLD.DAT - has been converted");
  EXPECT_EQ(sim::FileContent("C:\\ROSTERS\\OLD\\94OLD.DAT"), kConverted);
  EXPECT_EQ(sim::FileContent("C:\\ROSTERS\\94ALL.DAT"), kRoster);
}

TEST_F(WholeRun, BackUpWithDotDot) {
  sim::SetCurrentDirectory("C:\\ROSTERS\\OLD");
  Run(Keys("94") + kEnter + kEnd + kEnter + kEnter);
  ASSERT_TRUE(result.Ended) << waiting;
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(sim::FileContent("C:\\ROSTERS\\94ALL.DAT"), kConverted);
  EXPECT_EQ(sim::FileContent("C:\\ROSTERS\\OLD\\94OLD.DAT"), kRoster);
  EXPECT_EQ(sim::FileContent("C:\\ROSTERS\\95ALL.DAT"), kRoster);
}

TEST_F(WholeRun, EscapeConvertsNothing) {
  Run(Keys("94") + kDown + kEsc);
  ExpectOutcome(kProblem);
  for (const char* file : {"C:\\ROSTERS\\94ALL.DAT", "C:\\ROSTERS\\OLD\\94OLD.DAT"})
    EXPECT_EQ(sim::FileContent(file), kRoster) << file;
}

TEST_F(WholeRun, AYearThatMatchesNothing) {
  // A root without folders and without a 94 roster.
  sim::Reset();
  sim::SetIdlePollLimit(2000);
  sim::AddFile("C:\\95TOP.DAT", kRoster);
  // The picker takes the Enter as its "press any key"; the run then waits at the prompt.
  Run(Keys("94") + kEnter);
  ExpectOutcome(kProblem);
  EXPECT_EQ(sim::FileContent("C:\\95TOP.DAT"), kRoster);
}

TEST_F(WholeRun, AFilePathTooLongToOpenIsNotChosen) {
  // The converter keeps 79 characters of a file's path: an 80-character choice would
  // open and rewrite the file whose name is one character shorter.
  sim::Reset();
  sim::SetIdlePollLimit(2000);
  // The longest current directory DOS reports: 63 characters after "C:\\".
  const std::string start = "C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCD\\ABCD";
  ASSERT_EQ(start.size(), 66u);
  for (size_t cut = start.find('\\', 3); cut != std::string::npos; cut = start.find('\\', cut + 1))
    sim::AddFolder(start.substr(0, cut));
  sim::AddFolder(start);
  const std::string dir = start + "\\ABCD\\";  // 72 characters
  sim::AddFolder(start + "\\ABCD");
  sim::AddFile(dir + "94AB.DAT", kRoster);  // 80 characters with its folder
  sim::AddFile(dir + "94AB.DA", kRoster);   // the same cut to 79
  sim::SetCurrentDirectory(start);
  // "..", ABCD; in ABCD: "..", 94AB.DAT. Enter on it is ignored, Esc leaves the picker.
  Run(Keys("94") + kDown + kEnter + kDown + kEnter + kEsc);
  ExpectOutcome(kProblem);
  EXPECT_EQ(sim::FileContent(dir + "94AB.DAT"), kRoster);
  EXPECT_EQ(sim::FileContent(dir + "94AB.DA"), kRoster);
}

}  // namespace
