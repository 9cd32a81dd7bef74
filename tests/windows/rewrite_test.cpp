// Rewriting a file never loses it: with a failure injected at each step of a rewrite in
// turn, the file is afterwards the old one (and the rewrite reported failed) or the new
// one (and reported done); no temporary file or journal stays behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/folder_contract/journal_bytes.h"
#include "platform/windows/folder/replacement.h"
#include "platform/windows/windows_backend.h"
#include "tests/windows/folder_fixture.h"

namespace {

const std::string kOld = "A01 0412  Quillbury, T      07 .287\r\nA02 0519  Marsk,D           12 .251\r\n";
const std::string kNew = "A01 0412 TQuillbury,        07 .287\r\nA02 0519 DMarsk,            12 .251\r\n";

// The rewrite as the converter does it: open and read, create, write in two pieces, close.
// The DOS error of the first call that failed, 0 when all went through.
uint16_t Rewrite(const char* path, const std::string& bytes) {
  uint16_t handle, done;
  if (uint16_t e = machine::CreateFile(path, 0, handle)) return e;
  size_t half = bytes.size() / 2;
  uint16_t error = machine::WriteFile(handle, bytes.data(), static_cast<uint16_t>(half), done);
  if (error == 0 && done != half) error = 101;
  if (error == 0) {
    error = machine::WriteFile(handle, bytes.data() + half, static_cast<uint16_t>(bytes.size() - half), done);
    if (error == 0 && done != bytes.size() - half) error = 101;
  }
  uint16_t closed = machine::CloseFile(handle);
  return error ? error : closed;
}

bool SupportsHardLinks(const ScratchDrive& d) {
  d.Write("probe", "p");
  bool ok = CreateHardLinkW(d.Host("probe2").c_str(), d.Host("probe").c_str(), nullptr);
  DeleteFileW(d.Host("probe2").c_str());
  DeleteFileW(d.Host("probe").c_str());
  return ok;
}

struct Outcome {
  unsigned Steps;  // steps of a rewrite that goes through
  unsigned Old = 0, New = 0;
};

// Runs the rewrite with each of its steps failing in turn, with each of the errors.
Outcome FailEachStep(const ScratchDrive& d, bool linked) {
  const std::vector<std::string> expectedNames =
      linked ? std::vector<std::string>{"94alpha.dat", "other link.dat"} : std::vector<std::string>{"94alpha.dat"};
  d.Write("94alpha.dat", kOld);
  if (linked) {
    EXPECT_TRUE(CreateHardLinkW(d.Host("other link.dat").c_str(), d.Host("94alpha.dat").c_str(), nullptr));
  }
  winfolder::InjectFailure(0, 0);
  EXPECT_EQ(Rewrite("94ALPHA.DAT", kNew), 0);
  Outcome o{winfolder::StepsTaken()};
  EXPECT_EQ(d.Read("94alpha.dat"), kNew);
  EXPECT_GE(o.Steps, linked ? 8u : 5u);

  for (DWORD windowsError : {ERROR_WRITE_FAULT, ERROR_DISK_FULL, ERROR_ACCESS_DENIED}) {
    for (unsigned step = 1; step <= o.Steps; ++step) {
      d.Write("94alpha.dat", kOld);  // through both links
      winfolder::InjectFailure(step, windowsError);
      uint16_t error = Rewrite("94ALPHA.DAT", kNew);
      winfolder::InjectFailure(0, 0);
      std::string now = d.Read("94alpha.dat");
      std::string what = "step " + std::to_string(step) + " failing with " + std::to_string(windowsError);
      if (error == 0) {
        EXPECT_EQ(now, kNew) << what;
        ++o.New;
      } else {
        EXPECT_EQ(now, kOld) << what << ", reported as error " << error;
        ++o.Old;
      }
      if (linked) {
        EXPECT_EQ(d.Read("other link.dat"), now) << what << ": still one file";
      }
      EXPECT_EQ(d.Names(), expectedNames) << what << ": nothing left beside it";
    }
  }
  return o;
}

TEST(WindowsRewrite, AFailureAtEachStepLeavesTheOldFileOrTheNewOne) {
  ScratchDrive d;
  Outcome o = FailEachStep(d, false);
  EXPECT_GT(o.Old, 0u);
  // ReplaceFileW failing falls back to MoveFileExW: that failure alone is not fatal.
  EXPECT_GT(o.New, 0u);
}

TEST(WindowsRewrite, AFileWithSeveralHardLinksIsRewrittenInPlaceBehindAJournal) {
  ScratchDrive d;
  if (!SupportsHardLinks(d)) GTEST_SKIP() << "this file system makes no hard links";
  Outcome o = FailEachStep(d, true);
  EXPECT_GT(o.Old, 0u);
}

// A journal in the shared layout for the file, with its checksum.
std::string JournalFor(const ScratchDrive& d, const std::string& name, const std::string& old,
                       const std::string& fresh) {
  winfolder::FileStamp stamp;
  EXPECT_TRUE(winfolder::StampOf(d.Host(name), stamp));
  return folder_contract::JournalBytes(stamp.Volume, stamp.Index, name, old, fresh);
}

TEST(WindowsRewrite, AJournalLeftByARewriteCutShortIsPlayedBackAtTheNextOpen) {
  ScratchDrive d;
  if (!SupportsHardLinks(d)) GTEST_SKIP() << "this file system makes no hard links";
  d.Write("94alpha.dat", kOld);
  ASSERT_TRUE(CreateHardLinkW(d.Host("other.dat").c_str(), d.Host("94alpha.dat").c_str(), nullptr));
  // What a run cut short while it wrote the file in place leaves: the journal whole
  // (it is named only once flushed) and the file half new. A file that only has the
  // name of a journal being written is the user's, and stays.
  d.Write("94alpha.dat", kNew.substr(0, 20) + kOld.substr(20));
  d.Write("94alpha.dat.ncj", JournalFor(d, "94alpha.dat", kOld, kNew));
  d.Write("94alpha.dat.ncj.tmp", "the user's own file");
  uint16_t handle, done;
  ASSERT_EQ(machine::OpenFile("94ALPHA.DAT", 0, handle), 0);
  char buffer[200];
  ASSERT_EQ(machine::ReadFile(handle, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), kOld);
  machine::CloseFile(handle);
  EXPECT_EQ(d.Read("other.dat"), kOld) << "played back in place: still one file";
  EXPECT_EQ(d.Names(), (std::vector<std::string>{"94alpha.dat", "94alpha.dat.ncj.tmp", "other.dat"}));
}

TEST(WindowsRewrite, AJournalOfTheFirstLayoutIsKeptAndItsFileNotUsed) {
  // Without a checksum or its file's identity, nothing shows that the file still holds
  // what that rewrite left: it may be the only copy of the old bytes.
  ScratchDrive d;
  d.Write("94alpha.dat", "saved by the game since\r\n");
  std::string journal = std::string("NCJOUR1\0", 8);
  uint64_t length = kOld.size();
  journal.append(reinterpret_cast<const char*>(&length), 8);
  journal += kOld;
  d.Write("94alpha.dat.ncj", journal);
  uint16_t handle;
  EXPECT_EQ(machine::OpenFile("94ALPHA.DAT", 0, handle), 32);
  EXPECT_EQ(d.Read("94alpha.dat"), "saved by the game since\r\n");
  EXPECT_EQ(d.Read("94alpha.dat.ncj"), journal);
}

TEST(WindowsRewrite, AnAbandonedRewriteRemovesItsTemporaryFile) {
  ScratchDrive d;
  d.Write("94alpha.dat", kOld);
  uint16_t handle, done;
  ASSERT_EQ(machine::CreateFile("94ALPHA.DAT", 0, handle), 0);
  ASSERT_EQ(machine::WriteFile(handle, kNew.data(), 10, done), 0);
  EXPECT_EQ(d.Names().size(), 2u) << "the temporary file beside it";
  windows::AbandonPendingReplacements();
  EXPECT_EQ(d.Names(), (std::vector<std::string>{"94alpha.dat"}));
  EXPECT_EQ(d.Read("94alpha.dat"), kOld);
  EXPECT_EQ(machine::CloseFile(handle), 6) << "the handle went with it";
}

}  // namespace
