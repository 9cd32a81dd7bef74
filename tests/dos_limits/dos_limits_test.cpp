// The whole program on the sim at the heap of NAMECONV.COM: the largest folder listing
// and the largest roster that the DOS build holds, and what happens one past each.
//
// The DOS build spends its heap in blocks of other sizes than this host build (16-bit
// pointers): every check the core makes is "is the largest block at least n of these",
// so a sim budget of the same number of whole blocks, plus the same remainder (smaller
// than one block), gives exactly the answers the DOS heap gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/held_text.h"
#include "app/roster.h"
#include "dos_budget.h"
#include "picker/dir_entry.h"
#include "platform/sim/sim.h"
#include "platform/textfile.h"

namespace {

using namespace dos_budget;

constexpr uint32_t Rounded(uint32_t n) { return (n + kHeapUnit - 1) / kHeapUnit * kHeapUnit; }
constexpr uint32_t kScreenBytes = 25 * 160;  // the picker's saved screen
constexpr uint32_t kDosEntry = Rounded(kDirEntryBytes);
constexpr uint32_t kDosBlock = Rounded(kHeldBlockBytes);
static_assert(sizeof(DirEntry) >= kDosEntry && sizeof(HeldBlock) >= kDosBlock,
              "a remainder of the DOS heap stays less than one host block");

// Folder entries the picker can obtain beside its saved screen.
constexpr uint32_t kEntriesHeld = (kHeapBytes - Rounded(kScreenBytes)) / kDosEntry;
// Bytes of text beyond the roster's 50 rows that the heap can hold.
constexpr uint32_t kBlocksHeld = kHeapBytes / kDosBlock;
constexpr uint32_t kTailHeld = kBlocksHeld * HeldBlockSize;

uint32_t ListingBudget() {
  const uint32_t rest = kHeapBytes - Rounded(kScreenBytes) - kEntriesHeld * kDosEntry;
  return kScreenBytes + kEntriesHeld * static_cast<uint32_t>(sizeof(DirEntry)) + rest;
}

uint32_t RosterBudget() {
  return kBlocksHeld * static_cast<uint32_t>(sizeof(HeldBlock)) + (kHeapBytes - kBlocksHeld * kDosBlock);
}

const std::string kPlayer = "A01 0412  Quillbury, T      07 .287\r\n";
const std::string kConverted = "A01 0412 TQuillbury,        07 .287\r\n";
const std::string kProblem = "msg: File Problem - File has NOT been converted";

std::string Numbered(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "94%06d.DAT", n);
  return name;
}

class DosLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseRosterText();
    sim::Reset();
    TakeIoError();
    sim::SetIdlePollLimit(2000);
  }
  void TearDown() override {
    ReleaseRosterText();
    sim::Reset();
  }

  // "94", then the keys in the picker; the outcome line that the exit prompt waits under
  // (empty when the program did not get there).
  std::string Convert(const std::vector<uint16_t>& pickerKeys) {
    sim::TypeText("94");
    sim::TypeKeys(pickerKeys);
    try {
      sim::Run([] { RunProgram(); });
    } catch (const sim::ScriptExhausted&) {
      if (sim::TextAt(1, 7).rfind("Press <ENTER> to Exit program", 0) != 0) return "";
      std::string line = sim::TextAt(1, 5);
      return line.erase(line.find_last_not_of(' ') + 1);
    }
    return "";
  }

  // files numbered rosters in folder (C:\ for ""), in that search order.
  void AddRosters(const std::string& folder, int files) {
    for (int i = 0; i < files; ++i) sim::AddFile("C:\\" + folder + Numbered(i), kPlayer);
  }
};

const uint16_t kEnd = sim::Extended(sim::kEnd);
const uint16_t kEnter = sim::Key('\r');

TEST_F(DosLimitsTest, TheFirstListingHoldsWhatTheHeapHolds) {
  // A start folder that fills the heap exactly is listed whole; one more entry and the
  // picker gives up.
  const int largest = static_cast<int>(kEntriesHeld);
  sim::SetHeapBudget(ListingBudget());
  AddRosters("", largest);
  EXPECT_EQ(Convert({kEnd, kEnter}), "msg: File - C:\\" + Numbered(largest - 1) + " - has been converted")
      << "the last entry was listed";
  EXPECT_EQ(sim::FileContent("C:\\" + Numbered(largest - 1)), kConverted);

  SetUp();
  sim::SetHeapBudget(ListingBudget());
  AddRosters("", largest + 1);
  EXPECT_EQ(Convert({}), kProblem) << "one past: not enough memory ends the picker";
  for (int i : {0, largest - 1, largest}) EXPECT_EQ(sim::FileContent("C:\\" + Numbered(i)), kPlayer);
  EXPECT_EQ(sim::HeapBlocksInUse(), 0);
}

TEST_F(DosLimitsTest, AFolderEnteredLaterKeepsWhatTheHeapHeld) {
  // "..", then the files: the heap holds them all up to kEntriesHeld entries.
  struct Case {
    int files;
    int lastListed;
  };
  const int whole = static_cast<int>(kEntriesHeld) - 1;
  for (const Case& c : {Case{whole, whole - 1}, Case{whole + 1, whole - 1}, Case{whole + 40, whole - 1}}) {
    SetUp();
    sim::SetHeapBudget(ListingBudget());
    sim::AddFolder("C:\\BIG");
    AddRosters("BIG\\", c.files);
    // Enter on BIG, End on the last entry listed, Enter converts it.
    EXPECT_EQ(Convert({kEnter, kEnd, kEnter}),
              "msg: File - C:\\BIG\\" + Numbered(c.lastListed) + " - has been converted")
        << c.files;
    EXPECT_EQ(sim::FileContent("C:\\BIG\\" + Numbered(c.lastListed)), kConverted) << c.files;
    if (c.files > c.lastListed + 1) {
      EXPECT_EQ(sim::FileContent("C:\\BIG\\" + Numbered(c.lastListed + 1)), kPlayer) << "not listed";
    }
    EXPECT_EQ(sim::HeapBlocksInUse(), 0);
  }
}

TEST_F(DosLimitsTest, AFolderEnteredAfterAFullOneIsListedAsItWouldBeFirst) {
  // Folders of one entry less than the heap holds, exactly as many and one more: into
  // the first, back to the root, into the second, and the last entry listed there
  // converted.
  const int held = static_cast<int>(kEntriesHeld);
  const int sizes[] = {held - 1, held, held + 1};  // ".." counted
  const uint16_t kDown = sim::Extended(sim::kDown);
  for (int first = 0; first < 3; ++first)
    for (int second = 0; second < 3; ++second) {
      SCOPED_TRACE(std::to_string(sizes[first]) + " then " + std::to_string(sizes[second]));
      SetUp();
      sim::SetHeapBudget(ListingBudget());
      for (int size : sizes) {
        sim::AddFolder("C:\\D" + std::to_string(size));
        AddRosters("D" + std::to_string(size) + "\\", size - 1);
      }
      std::vector<uint16_t> keys(static_cast<size_t>(first), kDown);
      keys.insert(keys.end(), {kEnter, kEnter});  // in, then ".." back to the root
      keys.insert(keys.end(), static_cast<size_t>(second), kDown);
      keys.insert(keys.end(), {kEnter, kEnd, kEnter});
      const int size = sizes[second];
      const int last = (size < held ? size : held) - 2;  // the last file listed
      const std::string folder = "D" + std::to_string(size) + "\\";
      EXPECT_EQ(Convert(keys), "msg: File - C:\\" + folder + Numbered(last) + " - has been converted");
      EXPECT_EQ(sim::FileContent("C:\\" + folder + Numbered(last)), kConverted);
      EXPECT_EQ(sim::HeapBlocksInUse(), 0);
    }
}

TEST_F(DosLimitsTest, TheLargestRosterHasItsTailInWholeBlocks) {
  std::string roster;
  for (unsigned i = 0; i < RosterRows; ++i) roster += kPlayer;
  std::string converted;
  for (unsigned i = 0; i < RosterRows; ++i) converted += kConverted;
  for (uint32_t tail : {kTailHeld, kTailHeld + 1}) {
    SetUp();
    sim::SetHeapBudget(RosterBudget());
    std::string rest(tail, 'n');
    for (uint32_t at = 70; at < tail; at += 72) rest.replace(at, 2, "\r\n");
    sim::AddFile("C:\\94BIG.DAT", roster + rest);
    const std::string outcome = Convert({kEnter});
    if (tail == kTailHeld) {
      EXPECT_EQ(outcome, "msg: File - C:\\94BIG.DAT - has been converted");
      EXPECT_EQ(sim::FileContent("C:\\94BIG.DAT"), converted + rest);
    } else {
      EXPECT_EQ(outcome, kProblem) << "one byte more than the heap holds";
      EXPECT_EQ(sim::FileContent("C:\\94BIG.DAT"), roster + rest);
    }
    EXPECT_EQ(sim::HeapBlocksInUse(), 0);
  }
}

TEST_F(DosLimitsTest, AShortRosterHoldsNoMoreAfterIt) {
  // The limit is on the bytes from the end-of-roster line on, whatever the rows before it
  // leave of the 50: three rows and one byte more than the heap holds are refused.
  const std::string rows = kPlayer + kPlayer + kPlayer;
  const std::string converted = kConverted + kConverted + kConverted;
  for (uint32_t tail : {kTailHeld, kTailHeld + 1}) {
    SCOPED_TRACE(tail);
    SetUp();
    sim::SetHeapBudget(RosterBudget());
    std::string rest(tail, 'n');  // from the blank-started line on
    for (uint32_t at = 70; at < tail; at += 72) rest.replace(at, 2, "\r\n");
    rest.replace(0, 5, "     ");
    ASSERT_LT(rows.size() + rest.size(), RosterRows * (RosterWidth + 2) + kTailHeld) << "not refused by its size";
    sim::AddFile("C:\\94BIG.DAT", rows + rest);
    const std::string outcome = Convert({kEnter});
    if (tail == kTailHeld) {
      EXPECT_EQ(outcome, "msg: File - C:\\94BIG.DAT - has been converted");
      EXPECT_EQ(sim::FileContent("C:\\94BIG.DAT"), converted + rest);
    } else {
      EXPECT_EQ(outcome, kProblem);
      EXPECT_EQ(sim::FileContent("C:\\94BIG.DAT"), rows + rest);
    }
    EXPECT_EQ(sim::HeapBlocksInUse(), 0);
  }
}

// 32144 as the README writes it: "32 144".
std::string Grouped(uint32_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), " ");
  return digits;
}

// The README with every run of white space made one space, so a phrase may cross a line.
std::string ReadmeText() {
  std::ifstream in(NAMECONV_README, std::ios::binary);
  std::ostringstream raw;
  raw << in.rdbuf();
  std::string text;
  for (char c : raw.str()) {
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (!space) {
      text += c;
    } else if (!text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  return text;
}

TEST_F(DosLimitsTest, Figures) {
  std::printf("NAMECONV.COM: %u bytes; heap %u bytes\n", kComBytes, kHeapBytes);
  std::printf("largest listing: %u entries\n", kEntriesHeld);
  std::printf("largest roster: %u bytes from the end-of-roster line on, %u bytes in all\n", kTailHeld,
              50 * 94 + kTailHeld);
  EXPECT_GT(kEntriesHeld, 100u);
  EXPECT_GE(kBlocksHeld, 8u);
  // Users' rosters of up to 22 blocks after the end-of-roster line convert today: the
  // program's own growth must not take that back.
  EXPECT_GE(kTailHeld, 22u * HeldBlockSize) << "the heap no longer holds a 22 KB roster tail";
  EXPECT_LE(kComBytes, 32u << 10) << "NAMECONV.COM has grown past 32 KB";

  // The README's DOS section gives these figures: it must say what this build measures.
  const std::string readme = ReadmeText();
  ASSERT_FALSE(readme.empty()) << NAMECONV_README;
  for (const std::string& phrase :
       {"MS-DOS program, " + Grouped(kComBytes) + " bytes,", "is left: " + Grouped(kHeapBytes) + " bytes in this build",
        "Largest folder listing: " + Grouped(kEntriesHeld) + " entries",
        "shows the first " + Grouped(kEntriesHeld) + " entries",
        "Largest roster: " + Grouped(kTailHeld) + " bytes from its end-of-roster line on",
        "whole file at most " + Grouped(50 * 94 + kTailHeld) + " bytes",
        "refused when more than " + Grouped(kTailHeld) + " bytes follow them"})
    EXPECT_NE(readme.find(phrase), std::string::npos) << "README.md, section DOS, should say: " << phrase;
}

}  // namespace
