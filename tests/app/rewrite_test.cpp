// The roster file rewritten on the sim disk: the roster converted, and every byte beyond
// it given back as it stood.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/held_text.h"
#include "app/roster.h"
#include "platform/sim/sim.h"
#include "platform/textfile.h"

namespace {

// Drives LoadRoster and WriteRoster through whole files and compares the bytes that come out with
// those expected. Rewrite is the common path: it puts content on the sim disk, loads it, closes,
// re-creates the file under the same binding, writes, and releases the held text. Tests that need
// a failure on the way make these calls themselves, after giving the sim a heap budget, a failing
// read, a short write or a pressed break. Roster table, held text and sim are shared state, so
// each row of a case table starts with its own SetUp.
const std::string kPath = "\\94ALL.DAT";

// Loads, re-creates and rewrites kPath as the driver does; returns the new content.
std::string Rewrite(const std::string& content, bool* heldOut = nullptr) {
  sim::AddFile(kPath, content);
  TextFile f;
  BindTextFile(f, kPath.c_str(), static_cast<unsigned>(kPath.size()));
  OpenTextForReading(f);
  EXPECT_EQ(TakeIoError(), 0);
  bool held = false;
  // LoadRoster can end the simulated program instead of returning. Inside sim::Run that shows as
  // r.Ended, and held then keeps its false.
  sim::RunResult r = sim::Run([&] { held = LoadRoster(f); });
  EXPECT_FALSE(r.Ended) << r.StandardOutput;
  CloseTextFile(f);
  EXPECT_EQ(TakeIoError(), 0);
  if (heldOut) *heldOut = held;
  // After a refused load nothing may be written, because the text beyond the roster is not held.
  // The caller gets its own content back, which looks just like a file that needed no change, so a
  // test that cares has to ask for heldOut.
  if (!held) {
    ReleaseRosterText();
    return content;
  }
  CreateTextForWriting(f);
  EXPECT_EQ(TakeIoError(), 0);
  r = sim::Run([&] { WriteRoster(f); });
  EXPECT_FALSE(r.Ended) << r.StandardOutput;
  // A write that fails partway leaves the old bytes under kPath, so the new content is looked at
  // only after a close without an error.
  CloseTextFile(f);
  EXPECT_EQ(TakeIoError(), 0);
  // Has to come before the count of heap blocks, or text still held would be taken for a leak.
  ReleaseRosterText();
  EXPECT_EQ(sim::HeapBlocksInUse(), 0) << "every block given back";
  return sim::FileContent(kPath);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Roster line i in a fixed layout, before and after the name rule.
std::string Player(int i) {
  // i = 7 gives "B07 0100  Name07, Q  .300", 25 characters and so well inside buf. The modulus
  // keeps the number at two digits, so the comma stays in column 17.
  char buf[40];
  std::snprintf(buf, sizeof buf, "B%02d 0100  Name%02d, Q  .300", i % 100, i % 100);
  return buf;
}
// Q moves from column 19 to column 10 and the space from there takes its place, which makes four
// spaces before .300.
std::string PlayerConverted(int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "B%02d 0100 QName%02d,    .300", i % 100, i % 100);
  return buf;
}

// Both ends are included, and each line is 27 bytes with its CR LF.
std::string Players(int from, int to, bool converted) {
  std::string s;
  for (int i = from; i <= to; ++i) s += (converted ? PlayerConverted(i) : Player(i)) + "\r\n";
  return s;
}

// kQ has a space after its comma and kM has none, so together they cover both places an initial is
// taken from. Each converted twin is as long as its original (22 and 17 characters); the last
// space of kMc is the one that stood in column 10.
const std::string kQ = "A01 0412  Quillbury, T";
const std::string kQc = "A01 0412 TQuillbury,  ";
const std::string kM = "A02 0519  Marsk,D";
const std::string kMc = "A02 0519 DMarsk, ";

class RewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    // The result is dropped on purpose: an error left by an earlier test would otherwise turn up
    // in the next check for 0.
    TakeIoError();
  }
  void TearDown() override {
    // Also runs when Rewrite has already released the text, so a release with nothing held must do
    // no harm.
    ReleaseRosterText();
    TakeIoError();
  }
};

// In the third line X and R trade places. In the fifth, with two commas, the space from column 10
// replaces both J's and column 10 ends up with the J after the second comma. In the last, nothing
// follows the comma, so a space takes the place of K, which is dropped, and the line does not
// grow.
TEST_F(RewriteTest, WorkedExampleByteForByte) {
  const std::string before = Lines({
      "A01 0412  Quillbury, T      07 .287",
      "A02 0519  Marsk,D           12 .251",
      "A03 0233 XPellam, R         04 .266",
      "A04 0388  Tennerley         09 .198",
      "A05 0101  Dunmoor, J, Jr.   05 .240",
      "A06 0777 KBrack,",
  });
  const std::string after = Lines({
      "A01 0412 TQuillbury,        07 .287",
      "A02 0519 DMarsk,            12 .251",
      "A03 0233 RPellam, X         04 .266",
      "A04 0388  Tennerley         09 .198",
      "A05 0101 JDunmoor,  ,  r.   05 .240",
      "A06 0777  Brack,",
  });
  EXPECT_EQ(Rewrite(before), after);
}

struct Case {
  const char* name;
  std::string before;
  std::string after;
};

TEST_F(RewriteTest, RosterLinesAsTheNameRuleMakesThem) {
  // 70 x's bring kQ to exactly 92 characters, the most a row holds. The CR LF right after them
  // must still count as this line's end and not produce an extra empty line.
  const std::string l92 = kQ + std::string(92 - kQ.size(), 'x');
  const std::string l92c = kQc + std::string(92 - kQ.size(), 'x');
  // LF is an ordinary character to the reader: in the LF-only case kM's comma lands in column 39
  // of the one long line, outside the columns the rule searches, so only the first name changes.
  // Where a line ends the roster, kM after it is expected back unconverted.
  const std::vector<Case> cases = {
      {"empty file gives length 0", "", ""},
      {"30 lines without an end line", Players(1, 30, false), Players(1, 30, true)},
      {"exactly 92 characters", l92 + "\r\n" + kM + "\r\n", l92c + "\r\n" + kMc + "\r\n"},
      {"LF-only lines are one line", kQ + "\n" + kM + "\n", kQc + "\n" + kM + "\n\r\n"},
      {"CR alone becomes CR LF", kQ + "\r" + kM + "\r", kQc + "\r\n" + kMc + "\r\n"},
      {"last line without CR LF gets one", kQ + "\r\n" + kM, kQc + "\r\n" + kMc + "\r\n"},
      {"trailing spaces kept", kM + "   \r\n", kMc + "   \r\n"},
      {"four spaces and a letter", "    X412  Quillbury, T\r\n", "    X412 TQuillbury,  \r\n"},
      {"five spaces end the roster", kQ + "\r\n     \r\n" + kM + "\r\n",
       kQc + "\r\n     \r\n" + kM + "\r\n"},
      {"an empty line ends the roster", kQ + "\r\n\r\n" + kM + "\r\n",
       kQc + "\r\n\r\n" + kM + "\r\n"},
      {"a tab among the first five does not", "\t    412  Quillbury, T\r\n",
       "\t    412 TQuillbury,  \r\n"},
      {"tab after the comma", "A09 0100  Dole,\tK\r\n", "A09 0100 \tDole, K\r\n"},
      {"comma in column 10", "A07 0100 ,Abc, Q\r\n", "A07 0100  Abc, ,\r\n"},
      {"first line ends the roster", "\r\n" + kQ + "\r\n", "\r\n" + kQ + "\r\n"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(Rewrite(c.before), c.after) << c.name;
  }
}

TEST_F(RewriteTest, ConvertingTwice) {
  const std::string once = Rewrite(Lines({kQ + "      07 .287", kM + "           12 .251"}));
  EXPECT_EQ(once, Lines({kQc + "      07 .287", kMc + "           12 .251"}));
  // The second pass finds the space that the first one left after Marsk's comma, skips it and puts
  // D one column further right than it began. Quillbury had that space from the start and so
  // returns to its first form.
  EXPECT_EQ(Rewrite(once),
            Lines({kQ + "      07 .287", "A02 0519  Marsk, D          12 .251"}));
}

TEST_F(RewriteTest, EveryByteBeyondTheRosterComesBack) {
  std::string overflow;  // 28 characters past the 92nd, a comma and an LF among them
  for (int i = 0; i < 28; ++i) overflow += static_cast<char>(i == 5 ? ',' : i == 9 ? '\n' : 'a' + i);
  // The dashes fill columns 23 to 92, so all of overflow lies outside the row. Its comma, in
  // column 98, must not set off an exchange.
  const std::string pad = std::string(92 - kQ.size(), '-');
  const std::string l120 = kQ + pad + overflow;
  const std::string l120c = kQc + pad + overflow;

  std::string binary;  // every byte value
  for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
  // Comes to 4,690 bytes, which needs more than two heap blocks:
  // TooLittleHeapForTheRestHoldsNothing shows that two cannot even hold a rest of about 3,000.
  std::string bigTail;
  for (int i = 0; i < 400; ++i) bigTail += "note " + std::to_string(i) + ", Q\r";

  // Only a line taken into the roster gains a missing CR LF; the end-of-roster line and the text
  // after it get none. Of the 60 lines, 1 to 50 are converted and 51 to 60 come back as they were.
  const std::vector<Case> cases = {
      {"60 lines", Players(1, 60, false), Players(1, 50, true) + Players(51, 60, false)},
      {"120-character line", l120 + "\r\n" + kM + "\r\n", l120c + "\r\n" + kMc + "\r\n"},
      {"120-character line as the 50th", Players(1, 49, false) + l120 + "\r\n" + kM + "\r\n",
       Players(1, 49, true) + l120c + "\r\n" + kM + "\r\n"},
      {"long line without a line end", l120, l120c + "\r\n"},
      {"lines after the end line", kQ + "\r\n\r\nnotes, A\rmore\n\nlast\r\n\r\n",
       kQc + "\r\n\r\nnotes, A\rmore\n\nlast\r\n\r\n"},
      {"file ending without CR LF", kQ + "\r\n\r\nnotes without an end",
       kQc + "\r\n\r\nnotes without an end"},
      {"end line ending the file without CR LF", kQ + "\r\n     ", kQc + "\r\n     "},
      {"long end line", kQ + "\r\n     " + std::string(150, 'e') + "\r\nmore",
       kQc + "\r\n     " + std::string(150, 'e') + "\r\nmore"},
      {"every byte value in the rest", kQ + "\r\n\r\n" + binary, kQc + "\r\n\r\n" + binary},
      {"rest over several heap blocks", kQ + "\r\n\r\n" + bigTail, kQc + "\r\n\r\n" + bigTail},
      {"exactly 50 lines", Players(1, 50, false), Players(1, 50, true)},
      {"50th line without CR LF", Players(1, 49, false) + Player(50),
       Players(1, 49, true) + PlayerConverted(50) + "\r\n"},
      {"51st line an end line", Players(1, 50, false) + "     \r\n" + kM,
       Players(1, 50, true) + "     \r\n" + kM},
      {"rest after 50 lines with CR alone", Players(1, 50, false) + kM + "\r" + kQ + "\r\r\n",
       Players(1, 50, true) + kM + "\r" + kQ + "\r\r\n"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(Rewrite(c.before), c.after) << c.name;
  }
}

TEST_F(RewriteTest, ACtrlZEndsTheRosterAndItAndAllAfterItComeBack) {
  std::string binary;  // 5,000 bytes of every value, a Ctrl-Z at byte 288
  // Where the formula would give 26 a 0 is stored instead, so the byte at index 287 is the only
  // Ctrl-Z and marks the one place where the roster can be cut off by it.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>(i == 287 ? 26 : (i * 7 + 3) % 256 == 26 ? 0 : (i * 7 + 3) % 256);
  binary[0] = 'B';
  // The length 4 is given because the second byte is a NUL, at which a plain literal would end.
  const std::string tail = std::string("\x1a\x00\xff\x1a", 4) + kM + "\r\n\xff";
  const std::vector<Case> cases = {
      {"after the roster", kQ + "\r\n" + tail, kQc + "\r\n" + tail},
      {"ending a roster line", kQ + tail, kQc + "\r\n" + tail},
      {"after the end-of-roster line", kQ + "\r\n     \r\nnotes" + tail, kQc + "\r\n     \r\nnotes" + tail},
      {"as the first byte", tail, tail},
      {"alone", "\x1a", "\x1a"},
      {"after 50 lines", Players(1, 50, false) + tail, Players(1, 50, true) + tail},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(Rewrite(c.before), c.after) << c.name;
  }
  SetUp();
  const std::string out = Rewrite(binary);
  ASSERT_GE(out.size(), 5000u);
  // The part before the Ctrl-Z can grow, since a CR alone gains an LF, so the tail is counted from
  // the end: 5000 - 287 = 4713 bytes.
  EXPECT_EQ(out.substr(out.size() - (5000 - 287)), binary.substr(287)) << "every byte from the Ctrl-Z on";
}

TEST_F(RewriteTest, AFileTooLargeForTheHeapIsRefusedWithoutBeingRead) {
  // 64 blocks are far too few for the listed size, so the refusal has to rest on that size, before
  // the first read.
  sim::SetHeapBudget(64 * sizeof(HeldBlock));
  sim::AddListedFile(kPath, 0x7FFFFFFFu);  // 2 GiB as its entry says
  sim::FailRead(kPath, 30);                // any read would stop the program with the report
  TextFile f;
  BindTextFile(f, kPath.c_str(), static_cast<unsigned>(kPath.size()));
  OpenTextForReading(f);
  ASSERT_EQ(TakeIoError(), 0);
  // Starts as true, so that a run which never sets it cannot pass the check below.
  bool held = true;
  sim::RunResult r = sim::Run([&] { held = LoadRoster(f); });
  EXPECT_FALSE(r.Ended) << r.StandardOutput;
  EXPECT_FALSE(held);
  EXPECT_EQ(TakeIoError(), 0) << "nothing was read";
  EXPECT_EQ(sim::HeapBlocksInUse(), 0);
  CloseTextFile(f);
}

TEST_F(RewriteTest, CtrlCStopsALongRead) {
  std::string big = kQ + "\r\n\r\n";
  while (big.size() < (1u << 20)) big += "a rest that takes a while to read, Q\r\n";
  // Enough heap for the whole rest, so only the break can stop this load. Too little heap would
  // make LoadRoster return false without ending the run.
  sim::SetHeapBudget(4u << 20);
  sim::AddFile(kPath, big);
  TextFile f;
  BindTextFile(f, kPath.c_str(), static_cast<unsigned>(kPath.size()));
  OpenTextForReading(f);
  ASSERT_EQ(TakeIoError(), 0);
  sim::PressBreak();
  sim::RunResult r = sim::Run([&] { LoadRoster(f); });
  EXPECT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 255);
  EXPECT_EQ(sim::FileContent(kPath), big);
  ReleaseRosterText();  // what the stopped read held, while the sim heap still knows it
  bool held = false;
  SetUp();
  sim::SetHeapBudget(4u << 20);
  // Sizes can be compared because an exchange keeps a line's length and the one roster line
  // already has its CR LF.
  EXPECT_EQ(Rewrite(big, &held).size(), big.size()) << "the same file without a break fits";
  EXPECT_TRUE(held);
}

TEST_F(RewriteTest, NoHeapIsNeededWhenNothingLiesBeyondTheRoster) {
  // All 30 lines fit in the table. The true result therefore means that nothing was lost, not that
  // any text lies on the heap.
  sim::SetHeapBudget(0);
  bool held = false;
  EXPECT_EQ(Rewrite(Players(1, 30, false), &held), Players(1, 30, true));
  EXPECT_TRUE(held);
}

TEST_F(RewriteTest, TooLittleHeapForTheRestHoldsNothing) {
  const std::string content = kQ + "\r\n\r\n" + std::string(3000, 'n');
  // The budgets sit on both sides of the limit: two blocks are too few for the 3,000 characters,
  // three are enough.
  struct {
    uint32_t budget;
    bool held;
  } cases[] = {{0, false}, {sizeof(HeldBlock) * 2, false}, {sizeof(HeldBlock) * 3, true}};
  for (const auto& c : cases) {
    SetUp();
    sim::SetHeapBudget(c.budget);
    bool held = true;
    std::string out = Rewrite(content, &held);
    EXPECT_EQ(held, c.held) << c.budget;
    EXPECT_EQ(sim::HeapBlocksInUse(), 0) << c.budget;
    // When nothing was held, out is just the input handed back by Rewrite and would prove nothing.
    if (held) {
      EXPECT_EQ(out, kQc + "\r\n\r\n" + std::string(3000, 'n'));
    }
  }
}

TEST_F(RewriteTest, WriteErrorStopsWithTheReport) {
  sim::AddFile(kPath, Players(1, 30, false));
  TextFile f;
  BindTextFile(f, kPath.c_str(), static_cast<unsigned>(kPath.size()));
  OpenTextForReading(f);
  sim::Run([&] { LoadRoster(f); });
  CloseTextFile(f);
  CreateTextForWriting(f);
  ASSERT_EQ(TakeIoError(), 0);
  // The converted roster is 30 * 27 = 810 bytes, so the write breaks off in the middle of it.
  sim::ShortWriteAfter(kPath, 200);
  sim::RunResult r = sim::Run([&] { WriteRoster(f); });
  EXPECT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 101);
  // rfind from position 0 can match only at the very start; what follows "at" is left unchecked.
  EXPECT_EQ(r.StandardOutput.rfind("Runtime error 101 at ", 0), 0u) << r.StandardOutput;
  EXPECT_EQ(sim::FileContent(kPath), Players(1, 30, false)) << "the old file stays";
}

TEST_F(RewriteTest, ExampleFilesAreRosters) {
  // The demo's files: every line keeps its length, names move to column 10, and the
  // text after the roster comes back as it was.
  for (const char* name : {"94EAST.DAT", "94WEST.DAT", "95NORTH.DAT", "95SOUTH.DAT",
                           "ARCHIVE/94SPRING.DAT", "ARCHIVE/95SPRING.DAT"}) {
    SetUp();
    std::ifstream in(std::string(NAMECONV_EXAMPLES) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    // The extra parentheses keep this from being parsed as a function declaration. The stream
    // iterators take every byte, white space included.
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string after = Rewrite(before);
    ASSERT_EQ(after.size(), before.size()) << name;
    const size_t rest = before.find("\r\n\r\n");
    if (rest != std::string::npos) {
      EXPECT_EQ(after.substr(rest), before.substr(rest)) << name;
    }
    std::istringstream lines(after);
    std::string line;
    int players = 0;
    // getline cuts at LF, so an empty line arrives as a lone CR and stops the loop by its size.
    // The size test also has to come before line[9] is read.
    while (std::getline(lines, line) && line.size() > 9 && line[0] != ' ') {
      EXPECT_NE(line[9], ' ') << name << ": " << line;
      ++players;
    }
    // Without a minimum, a loop that stopped at the first line would pass.
    EXPECT_GE(players, 12) << name;
  }
}

}  // namespace
