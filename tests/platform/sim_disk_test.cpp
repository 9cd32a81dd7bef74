// The sim disk stands in for DOS in every test; these pin down the DOS behaviour it gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/sim/sim.h"

namespace {

// Collects the names in the order FindFirst and FindNext give them. A nonzero result ends the
// loop, so a missing folder and a search without a match both come back as an empty list; a test
// that cares which it was must call FindFirst itself.
std::vector<std::string> Search(const char* path, uint8_t attribute) {
  std::vector<std::string> names;
  machine::SearchRecord r{};
  for (uint16_t err = machine::FindFirst(path, attribute, r); err == 0; err = machine::FindNext(r))
    names.push_back(r.Name);
  return names;
}

class SimDisk : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
};

TEST_F(SimDisk, SearchInOrderWithDotEntriesInSubfolders) {
  sim::AddFile("C:\\94B.DAT", "b");
  sim::AddFolder("C:\\SUB");
  sim::AddFile("C:\\94A.DAT", "a");
  // Attribute 0x12 is a folder (0x10) with the hidden bit (0x02). The searches below do not ask
  // for hidden entries, so HIDDEN must be missing from their results.
  sim::AddFolder("C:\\HIDDEN", 0x12);
  sim::AddFile("C:\\SUB\\95X.DAT", "x");
  // Asking for 0x10 adds folders to the plain files. The order is that in which the entries were
  // added, not the alphabet's.
  EXPECT_EQ(Search("C:\\*.*", 0x10), (std::vector<std::string>{"94B.DAT", "SUB", "94A.DAT"}));
  EXPECT_EQ(Search("C:\\94*.DAT", 0x21), (std::vector<std::string>{"94B.DAT", "94A.DAT"}));
  EXPECT_EQ(Search("\\SUB\\*.*", 0x10), (std::vector<std::string>{".", "..", "95X.DAT"}));
  // A set order replaces the order of adding. The pattern without a path is looked up in the
  // current directory, here still the root.
  sim::SetSearchOrder("C:\\", {"94A.DAT", "HIDDEN", "SUB", "94B.DAT"});
  EXPECT_EQ(Search("94*.DAT", 0x21), (std::vector<std::string>{"94A.DAT", "94B.DAT"}));
  machine::SearchRecord r{};
  // The two codes tell a path that does not exist (3) from an existing folder with no match (18).
  EXPECT_EQ(machine::FindFirst("C:\\NOPE\\*.*", 0x10, r), 3);
  EXPECT_EQ(machine::FindFirst("C:\\96*.DAT", 0x21, r), 18);
}

TEST_F(SimDisk, RecordCarriesAttributeDateTimeAndSize) {
  sim::AddFile("C:\\94A.DAT", "12345", 0x21, sim::DosDate(1994, 3, 7), sim::DosTime(13, 5, 0));
  machine::SearchRecord r{};
  // The mask 0x00 still finds a file marked 0x21, because the read-only and archive bits do not
  // keep a file out of a DOS search.
  ASSERT_EQ(machine::FindFirst("*.*", 0x00, r), 0);
  EXPECT_EQ(r.Attribute, 0x21);
  EXPECT_EQ(r.Size, 5u);
  // The year counts from 1980: 14 << 9 is 7168, 3 << 5 is 96, and the day 7 makes 7271.
  EXPECT_EQ(r.Date, ((1994 - 1980) << 9) | (3 << 5) | 7);
  EXPECT_EQ(r.Time, (13 << 11) | (5 << 5));
}

TEST_F(SimDisk, CreatedFileReplacesTheOldOneOnlyWhenClosed) {
  sim::AddFile("C:\\94A.DAT", "old");
  uint16_t h, done;
  // The name in lower case means the same file, so the close below replaces 94A.DAT and adds no
  // second entry.
  ASSERT_EQ(machine::CreateFile("C:\\94a.dat", 0, h), 0);
  ASSERT_EQ(machine::WriteFile(h, "new!", 4, done), 0);
  EXPECT_EQ(done, 4);
  EXPECT_EQ(sim::FileContent("C:\\94A.DAT"), "old");
  ASSERT_EQ(machine::CloseFile(h), 0);
  EXPECT_EQ(sim::FileContent("C:\\94A.DAT"), "new!");
  EXPECT_EQ(sim::OpenHandles(), 0);
}

TEST_F(SimDisk, InjectedFailures) {
  sim::AddFile("C:\\A.DAT", "aaaa");
  sim::AddFile("C:\\RO.DAT", "ro", 0x21);
  uint16_t h, done;
  char buf[8];
  EXPECT_EQ(machine::OpenFile("C:\\MISSING.DAT", 0, h), 2);
  EXPECT_EQ(machine::OpenFile("C:\\NOPE\\A.DAT", 0, h), 3);
  // Attribute 0x21 holds the read-only bit, so creating over the file is refused with 5.
  EXPECT_EQ(machine::CreateFile("C:\\RO.DAT", 0, h), 5);
  EXPECT_EQ(machine::OpenFile("D:\\A.DAT", 0, h), 15);
  sim::FailOpen("\\A.DAT", 5);
  EXPECT_EQ(machine::OpenFile("C:\\A.DAT", 0, h), 5);
  sim::FailCreate("C:\\A.DAT", 0, 2);  // drive not ready, through the critical-error handler
  // A failure with a device code comes back as 83 whatever the cause; the cause itself waits for
  // TakeDeviceError, which gives it out once.
  EXPECT_EQ(machine::CreateFile("C:\\A.DAT", 0, h), 83);
  uint8_t code = 0;
  EXPECT_TRUE(machine::TakeDeviceError(code));
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(machine::TakeDeviceError(code));

  // The limit counts over all writes to the file: the first takes 2 of the 3 bytes, the second
  // only 1. Both return 0, so the short count is the only sign of a full disk.
  sim::ShortWriteAfter("C:\\A.DAT", 3);
  ASSERT_EQ(machine::CreateFile("C:\\A.DAT", 0, h), 0);
  EXPECT_EQ(machine::WriteFile(h, "12", 2, done), 0);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(machine::WriteFile(h, "34", 2, done), 0);
  EXPECT_EQ(done, 1);
  sim::FailClose("C:\\A.DAT", 29);
  EXPECT_EQ(machine::CloseFile(h), 29);
  EXPECT_EQ(sim::FileContent("C:\\A.DAT"), "aaaa");

  sim::FailRead("C:\\A.DAT", 30);
  ASSERT_EQ(machine::OpenFile("C:\\A.DAT", 0, h), 0);
  // The injected failure hits one read. The next gets all 4 bytes, so the failed one did not move
  // the position.
  EXPECT_EQ(machine::ReadFile(h, buf, 8, done), 30);
  EXPECT_EQ(machine::ReadFile(h, buf, 8, done), 0);
  EXPECT_EQ(done, 4);
  EXPECT_EQ(machine::CloseFile(h), 0);
  EXPECT_EQ(machine::CloseFile(h), 6);
}

TEST_F(SimDisk, HandleLimitGivesTooManyOpenFiles) {
  sim::AddFile("C:\\A.DAT", "a");
  sim::SetHandleLimit(1);
  uint16_t h1, h2;
  ASSERT_EQ(machine::OpenFile("A.DAT", 0, h1), 0);
  // Handles start at 5, as DOS gives 0 to 4 to the standard devices.
  EXPECT_EQ(h1, 5);
  EXPECT_EQ(machine::OpenFile("A.DAT", 0, h2), 4);
}

TEST_F(SimDisk, CurrentDirectoriesOfDrives) {
  sim::AddFolder("C:\\GAMES\\VALD");
  sim::SetCurrentDirectory("C:\\GAMES\\VALD");
  char path[64];
  // Drive 0 means the current one and 4 means D, counted from A as 1, while CurrentDrive counts
  // from 0 and so gives 2 for C.
  ASSERT_EQ(machine::GetCurrentDirectory(0, path), 0);
  EXPECT_STREQ(path, "GAMES\\VALD");
  EXPECT_EQ(machine::CurrentDrive(), 2);
  EXPECT_EQ(machine::GetCurrentDirectory(4, path), 15);
  sim::AddDrive('D', "DATA");
  sim::AddDrive('E', "", false);
  ASSERT_EQ(machine::GetCurrentDirectory(4, path), 0);
  EXPECT_STREQ(path, "DATA");
  EXPECT_EQ(machine::GetCurrentDirectory(5, path), 15);
  sim::FailCurrentDirectory(true);
  EXPECT_EQ(machine::GetCurrentDirectory(0, path), 15);
  // Relative paths resolve against the current directory.
  sim::AddFile("C:\\GAMES\\VALD\\94A.DAT", "x");
  sim::AddFile("C:\\GAMES\\TOP.DAT", "t");
  uint16_t h;
  EXPECT_EQ(machine::OpenFile("94A.DAT", 0, h), 0);
  EXPECT_EQ(machine::OpenFile("..\\TOP.DAT", 0, h), 0);
}

TEST_F(SimDisk, HeapBudgetAndBlocks) {
  sim::SetHeapBudget(100);
  EXPECT_EQ(machine::HeapMaxAvail(), 100u);
  void* a = machine::HeapObtain(60);
  EXPECT_EQ(machine::HeapMaxAvail(), 40u);
  // The refused request must leave the books alone: one block is still in use afterwards.
  EXPECT_THROW(machine::HeapObtain(41), std::logic_error);
  EXPECT_EQ(sim::HeapBlocksInUse(), 1);
  machine::HeapRelease(a, 60);
  EXPECT_EQ(sim::HeapInUse(), 0u);
}

}  // namespace
