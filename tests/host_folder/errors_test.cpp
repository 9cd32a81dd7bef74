// The DOS error numbers of the host folder's calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/folder/dos_errors.h"
#include "platform/host/folder/folder_control.h"
#include "tests/host_folder/folder_fixture.h"

namespace folder_test {
namespace {

class Errors : public FolderTest {};

TEST_F(Errors, EachFailureGivesItsDosNumber) {
  WriteHost("94A.DAT", "a");
  WriteHost("LOCKED.DAT", "keep");
  ASSERT_EQ(chmod("LOCKED.DAT", 0444), 0);
  ASSERT_EQ(mkdir("SUB", 0755), 0);

  // Each row should fail for one reason only, which is why the files and the folder above exist. A
  // missing last name gives 2, a folder on the way that can't be entered 3, and a search that
  // reaches its folder but matches nothing 18. In \SUB\..\..\94A.DAT the first pair of dots
  // returns to the root and the second would go above it.
  struct Case {
    const char* what;
    const char* path;
    int call;  // 0 open for reading, 1 open for writing, 2 create, 3 find first
    uint16_t error;
  } cases[] = {
      {"missing file", "C:\\NONE.DAT", 0, 2},
      {"missing file in a folder", "C:\\SUB\\NONE.DAT", 0, 2},
      {"missing folder", "C:\\NOPE\\94A.DAT", 0, 3},
      {"missing folder, create", "C:\\NOPE\\NEW.DAT", 2, 3},
      {"missing folder, search", "C:\\NOPE\\*.*", 3, 3},
      {"a file used as a folder", "C:\\94A.DAT\\X.DAT", 0, 3},
      {"above the root", "C:\\..\\94A.DAT", 0, 3},
      {"above the root, search", "..\\*.*", 3, 3},
      {"above the root through a folder", "\\SUB\\..\\..\\94A.DAT", 0, 3},
      {"read-only file, create", "C:\\LOCKED.DAT", 2, 5},
      {"read-only file, open for writing", "C:\\LOCKED.DAT", 1, 5},
      {"folder opened as a file", "C:\\SUB", 0, 5},
      {"folder created as a file", "C:\\SUB", 2, 5},
      {"path ending in a separator", "C:\\SUB\\", 0, 5},
      {"another drive", "A:\\94A.DAT", 0, 15},
      {"another drive, create", "D:NEW.DAT", 2, 15},
      {"another drive, search", "B:\\*.*", 3, 15},
      {"wildcard in a folder name", "C:\\S*\\94A.DAT", 0, 3},
      {"device name", "C:\\NUL", 2, 5},
      {"no such match", "C:\\*.TXT", 3, 18},
  };
  for (const auto& c : cases) {
    uint16_t h = 0;
    uint16_t e;
    machine::SearchRecord r{};
    switch (c.call) {
      case 0: e = machine::OpenFile(c.path, 0, h); break;
      case 1: e = machine::OpenFile(c.path, 2, h); break;
      case 2: e = machine::CreateFile(c.path, 0, h); break;
      default: e = machine::FindFirst(c.path, 0x10, r); break;
    }
    EXPECT_EQ(e, c.error) << c.what << ": " << c.path;
  }
  // Handles are few, so a failed open or create that kept one would use them up.
  EXPECT_EQ(host::OpenFileHandles(), 0) << "no failed call keeps a handle";
  EXPECT_EQ(ReadHost("LOCKED.DAT"), "keep");
}

TEST_F(Errors, ReadOnlyBindsRootToo) {
  // DOS has no owners: a file without any write bit is read-only for everybody.
  WriteHost("94RO.DAT", "old");
  ASSERT_EQ(chmod("94RO.DAT", 0444), 0);
  uint16_t h;
  EXPECT_EQ(machine::CreateFile("94RO.DAT", 0, h), 5);
  EXPECT_EQ(ReadHost("94RO.DAT"), "old");
  EXPECT_EQ(HostNames(), std::vector<std::string>{"94RO.DAT"}) << "no temporary file was made";
  // The DOS checks above run for any user; only the contrast below needs root, whom the host's
  // permission bits don't stop from writing.
  if (getuid() != 0) GTEST_SKIP() << "checked as root on the machines that run as root";
  EXPECT_EQ(access("94RO.DAT", W_OK), 0) << "the host itself would let root write it";
}

TEST_F(Errors, TooManyOpenFilesIsFourAndClosingFreesAHandle) {
  WriteHost("94A.DAT", "a");
  std::vector<uint16_t> handles;
  uint16_t h;
  // Handles 0 to 4 are taken from the start, so 15 files fill 5 to 19 and the next open or create
  // must fail with 4.
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(machine::OpenFile("94A.DAT", 0, h), 0) << i;
    EXPECT_EQ(h, 5 + i) << "the program's files get handles from 5 up";
    handles.push_back(h);
  }
  EXPECT_EQ(machine::OpenFile("94A.DAT", 0, h), 4);
  EXPECT_EQ(machine::CreateFile("NEW.DAT", 0, h), 4);
  // handles[3] is 8. With the table full it is the only free number, so the next open has to
  // return it.
  EXPECT_EQ(machine::CloseFile(handles[3]), 0);
  EXPECT_EQ(machine::OpenFile("94A.DAT", 0, h), 0);
  EXPECT_EQ(h, handles[3]);
}

TEST_F(Errors, HandlesThatAreNotOpenAreInvalid) {
  uint16_t done, info;
  char buf[4];
  EXPECT_EQ(machine::ReadFile(7, buf, 4, done), 6);
  // 19 is the last handle a program can have and 20 lies just past the table; both must give 6, as
  // do the unused 7 and 9.
  EXPECT_EQ(machine::WriteFile(19, buf, 4, done), 6);
  EXPECT_EQ(machine::CloseFile(20), 6);
  EXPECT_EQ(machine::GetDeviceInformation(9, info), 6);
  EXPECT_EQ(machine::GetDeviceInformation(0, info), 0);
  EXPECT_EQ(info & 0x80, 0x80) << "standard input is a character device";
  EXPECT_EQ(machine::CloseFile(3), 0);
  EXPECT_EQ(machine::CloseFile(3), 6) << "closed twice";

  WriteHost("94A.DAT", "abc");
  uint16_t h;
  ASSERT_EQ(machine::OpenFile("94A.DAT", 0, h), 0);
  ASSERT_EQ(machine::GetDeviceInformation(h, info), 0);
  // 0x40 says not yet written and the low bits hold the drive, 2 for C:. Bit 0x80, set for
  // standard input above, is clear for a file.
  EXPECT_EQ(info, 0x42) << "a file on drive C:, not written";
  EXPECT_EQ(machine::WriteFile(h, "x", 1, done), 5) << "opened for reading only";
  EXPECT_EQ(machine::CloseFile(h), 0);
  EXPECT_EQ(machine::CloseFile(h), 6);
}

TEST_F(Errors, DriveCIsTheOnlyDriveAndItsRootIsTheCurrentDirectory) {
  // Drives count from 0 here, so C: is 2. GetCurrentDirectory counts from 1 and keeps 0 for the
  // current drive, so there C: is 3 and 2 is refused with 15.
  EXPECT_EQ(machine::CurrentDrive(), 2);
  // Filled beforehand so that the empty string must have been written by the call.
  char path[64] = "junk";
  EXPECT_EQ(machine::GetCurrentDirectory(0, path), 0);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(machine::GetCurrentDirectory(3, path), 0);
  for (uint8_t drive : {1, 2, 4, 26}) EXPECT_EQ(machine::GetCurrentDirectory(drive, path), 15) << int(drive);
}

TEST(ErrnoTable, HostErrorsMapToDosNumbersAndDeviceFailuresGoThroughTheCriticalRecord) {
  struct Case {
    int error;
    uint16_t dos;
    int device;  // -1: none
  } cases[] = {
      {ENOENT, 2, -1}, {ENOTDIR, 3, -1}, {EMFILE, 4, -1},  {ENFILE, 4, -1}, {EACCES, 5, -1},
      {EPERM, 5, -1},  {EROFS, 5, -1},   {EISDIR, 5, -1},  {EBADF, 6, -1},  {ENOSPC, 39, -1},
      {EDQUOT, 39, -1}, {EIO, 83, 0x0C}, {ENOMEDIUM, 83, 2}, {EOVERFLOW, 31, -1},
  };
  for (const auto& c : cases) {
    // Besides returning the DOS number, the call leaves a device code behind for failures such as
    // EIO. TakeDeviceError reports whether there was one and clears it, so a code from one row
    // can't turn up in the next.
    EXPECT_EQ(folder::DosErrorFromErrno(c.error), c.dos) << c.error;
    uint8_t code = 0xFF;
    EXPECT_EQ(machine::TakeDeviceError(code), c.device >= 0) << c.error;
    if (c.device >= 0) {
      EXPECT_EQ(code, c.device) << c.error;
    }
    EXPECT_FALSE(machine::TakeDeviceError(code)) << "taken once";
  }
}

}  // namespace
}  // namespace folder_test
