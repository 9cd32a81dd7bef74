// The roster table, the end-of-roster test and the name rule.
#include <gtest/gtest.h>

#include <string>

#include "app/roster.h"
#include "platform/sim/sim.h"
#include "platform/textfile.h"

namespace {

// Checks the roster code piece by piece: ConvertLine and IsEndOfRoster on single lines built in
// memory, then LoadRoster on small sim files, judged by what it leaves in RosterTable. Line and
// Str carry text into a RosterLine and back by length, and Converted puts ConvertLine between
// them. The loading tests go through sim::Run, so that a run-time error ends the simulated program
// and not the test. RosterTable and the held text outlast a load, which is why rows are compared
// first and the text is released afterwards.
std::string Str(const RosterLine& line) { return std::string(line.Chars, line.Length); }

RosterLine Line(const std::string& s) {
  RosterLine line;
  line.Assign(s.data(), static_cast<unsigned>(s.size()));
  return line;
}

std::string Converted(const std::string& s) {
  RosterLine line = Line(s);
  ConvertLine(line);
  return Str(line);
}

// Columns count from 1, so column 10 is index 9, and only commas in columns 11 to 27 count. The
// partner is the character after the comma, or the one after that if a space comes first; a tab is
// not skipped. With several commas, the character first found in column 10 goes to each partner's
// place and column 10 keeps the last partner, so in "Dunmoor, J, Jr." both J's become spaces.
TEST(NameRuleTest, ExchangesColumnTenWithTheCharacterAfterEachComma) {
  // In "A07 0100 ,Abc, Q" the comma from column 10 lands where Q was, in column 16, and is then
  // met by the same scan. Nothing follows it, so a space goes to column 10 and Q is lost.
  struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      // The worked example, line by line.
      {"space after the comma", "A01 0412  Quillbury, T      07 .287",
       "A01 0412 TQuillbury,        07 .287"},
      {"no space after the comma", "A02 0519  Marsk,D           12 .251",
       "A02 0519 DMarsk,            12 .251"},
      {"column 10 not a space", "A03 0233 XPellam, R         04 .266",
       "A03 0233 RPellam, X         04 .266"},
      {"no comma", "A04 0388  Tennerley         09 .198", "A04 0388  Tennerley         09 .198"},
      {"two commas", "A05 0101  Dunmoor, J, Jr.   05 .240",
       "A05 0101 JDunmoor,  ,  r.   05 .240"},
      {"target past the end", "A06 0777 KBrack,", "A06 0777  Brack,"},
      // Further cases.
      {"tab after the comma", "A09 0100  Dole,\tK", "A09 0100 \tDole, K"},
      {"comma in column 10 alone", "A08 0100 ,Smith J", "A08 0100 ,Smith J"},
      {"comma in column 10 carried into the window", "A07 0100 ,Abc, Q",
       "A07 0100  Abc, ,"},
      {"comma in column 27 reaches 29", "A10 0100 Xabcdefghijklmnop, Z",
       "A10 0100 Zabcdefghijklmnop, X"},
      {"comma in column 28 is outside", "A11 0100 Xabcdefghijklmnopq,Y",
       "A11 0100 Xabcdefghijklmnopq,Y"},
      {"comma in column 11", "A12 0100 X, Yz", "A12 0100 Y, Xz"},
      {"shorter than 11", "A13 0100,", "A13 0100,"},
      {"empty", "", ""},
      {"comma at the last position", "A14 0100 Kab,", "A14 0100  ab,"},
      {"space past the end after the comma", "A15 0100 Kabc, ", "A15 0100  abc, "},
  };
  for (const auto& c : cases) {
    // An exchange never changes the length, so unequal lengths mean a slip in the table and not in
    // the rule.
    ASSERT_EQ(c.before.size(), c.after.size()) << c.name << ": the fixture keeps the length";
    EXPECT_EQ(Converted(c.before), c.after) << c.name;
  }
}

TEST(NameRuleTest, ConvertingTwiceDoesNotRestoreInGeneral) {
  // Marsk's initial follows its comma directly, but the first pass leaves a space there. The
  // second pass skips that space and puts D one column further right. Quillbury has the space from
  // the start and comes back exact.
  struct {
    std::string line, once, twice;
  } cases[] = {
      {"A02 0519  Marsk,D           12 .251", "A02 0519 DMarsk,            12 .251",
       "A02 0519  Marsk, D          12 .251"},
      {"A01 0412  Quillbury, T      07 .287", "A01 0412 TQuillbury,        07 .287",
       "A01 0412  Quillbury, T      07 .287"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Converted(c.line), c.once);
    EXPECT_EQ(Converted(c.once), c.twice);
  }
}

TEST(NameRuleTest, LeavesAllNinetyTwoPositionsButTheExchangedOnes) {
  std::string full;
  for (int i = 0; i < 92; ++i) full += static_cast<char>('A' + i % 26);
  // The lower-case c occurs nowhere else in the line, so its new place cannot be mistaken. T
  // follows the comma directly and is therefore the partner itself.
  full[9] = 'c';
  full[19] = ',';  // column 20
  full[20] = 'T';  // column 21
  std::string expected = full;
  expected[9] = 'T';
  expected[20] = 'c';
  for (int j = 10; j < 27; ++j) {
    if (j == 19) continue;
    ASSERT_NE(full[j], ',') << "no other comma in the window";
  }
  EXPECT_EQ(Converted(full), expected);
}

// Positions past the end of a line count as spaces, so an empty line and one of four spaces both
// end the roster. Text from position 6 on plays no part, and a tab is not a space.
TEST(EndOfRosterTest, FirstFivePositionsAllSpaces) {
  struct {
    std::string line;
    bool end;
  } cases[] = {
      {"", true},          {" ", true},         {"    ", true},     {"     ", true},
      {"     A01 x", true}, {"    A01 x", false}, {"\t    ", false}, {"A", false},
      {"  ,  ", false},    {std::string(92, ' '), true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsEndOfRoster(Line(c.line)), c.end) << '"' << c.line << '"';
}

// ---- Loading ----------------------------------------------------------------------

class LoadRosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    TakeIoError();
  }
  void TearDown() override {
    ReleaseRosterText();
    TakeIoError();
  }

  // Leaves RosterTable filled and the text held, for the test to look at; TearDown releases it.
  // The 6 passed with the name is its length.
  bool Load(const std::string& content) {
    sim::AddFile("\\R.DAT", content);
    TextFile f;
    BindTextFile(f, "\\R.DAT", 6);
    OpenTextForReading(f);
    EXPECT_EQ(TakeIoError(), 0);
    bool held = false;
    sim::RunResult r = sim::Run([&] { held = LoadRoster(f); });
    EXPECT_FALSE(r.Ended) << r.StandardOutput;
    CloseTextFile(f);
    EXPECT_EQ(TakeIoError(), 0);
    return held;
  }
};

TEST_F(LoadRosterTest, FillsEveryRowAsTheLinesGo) {
  const std::string l92(92, 'N');
  // An empty line does not stop the loading: "cd" after it still gets row 3. The Ctrl-Z literal is
  // split in two because the e and f after \x1a would otherwise be read as more hex digits.
  struct {
    const char* name;
    std::string content;
    std::vector<std::string> rows;  // the first rows; all later rows empty
  } cases[] = {
      {"empty file", "", {}},
      {"lines", "ab\r\n\r\ncd\r\n", {"ab", "", "cd"}},
      {"last line without CR LF", "ab\r\ncd", {"ab", "cd"}},
      {"exactly 92", l92 + "\r\nnext\r\n", {l92, "next"}},
      {"longer than 92", l92 + "tail\r\nnext\r\n", {l92, "next"}},
      {"LF only is one line", "ab\ncd\nef\n", {"ab\ncd\nef\n"}},
      {"CR alone ends a line", "ab\rcd\r", {"ab", "cd"}},
      {"Ctrl-Z ends the text", "ab\r\ncd\x1a" "ef\r\ngh\r\n", {"ab", "cd"}},
  };
  for (const auto& c : cases) {
    SetUp();
    Load(c.content);
    // Goes through the whole table, so a row left over from the case before would be noticed.
    for (unsigned i = 0; i < RosterRows; ++i) {
      std::string want = i < c.rows.size() ? c.rows[i] : "";
      EXPECT_EQ(Str(RosterTable[i]), want) << c.name << ", row " << i + 1;
    }
    // Releases this case's text before the next SetUp resets the sim heap it came from.
    TearDown();
  }
}

TEST_F(LoadRosterTest, TakesTheFirstFiftyLinesOnly) {
  std::string content;
  // Ten lines more than are taken: had L51 or a later one been stored over the first or last row,
  // the checks below would show it.
  for (int i = 1; i <= 60; ++i) content += "L" + std::to_string(i) + "\r\n";
  Load(content);
  EXPECT_EQ(Str(RosterTable[0]), "L1");
  EXPECT_EQ(Str(RosterTable[49]), "L50");
}

TEST_F(LoadRosterTest, ReadErrorStopsWithTheReport) {
  sim::AddFile("\\R.DAT", "ab\r\n");
  sim::FailRead("\\R.DAT", 30);
  TextFile f;
  BindTextFile(f, "\\R.DAT", 6);
  OpenTextForReading(f);
  ASSERT_EQ(TakeIoError(), 0);
  sim::RunResult r = sim::Run([&] { LoadRoster(f); });
  EXPECT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 30);
  // The report pads the code to three digits, 030, while ExitCode is plain 30.
  EXPECT_EQ(r.StandardOutput.rfind("Runtime error 030 at ", 0), 0u) << r.StandardOutput;
}

}  // namespace
