// The Windows folder as drive C:, on real scratch folders: search, names, opening and
// creating files, errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/windows/folder_fixture.h"

namespace {

struct Found {
  std::string Name;
  uint8_t Attribute;
  uint32_t Size;
  bool operator==(const Found& o) const { return Name == o.Name && Attribute == o.Attribute && Size == o.Size; }
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << f.Name << "/" << std::hex << int(f.Attribute) << std::dec << "/" << f.Size;
}

// Runs a search to its end and gives the matches in the order they came. The error passed back is
// that of the first call if it failed, so a search without matches reports 18. After at least one
// match, the 18 that ends the search normally is reported as 0, and only another number is passed
// on.
std::vector<Found> Search(const char* path, uint8_t attribute, uint16_t* error = nullptr) {
  std::vector<Found> found;
  machine::SearchRecord r;
  uint16_t e = machine::FindFirst(path, attribute, r);
  if (error) *error = e;
  while (e == 0) {
    found.push_back({r.Name, r.Attribute, r.Size});
    e = machine::FindNext(r);
  }
  if (error && *error == 0 && e != 18) *error = e;
  return found;
}

TEST(WindowsFolder, SearchesGiveDosNamesInOrderByTheWildcardAndAttributeRules) {
  ScratchDrive d;
  d.Write("94alpha.dat", "12345");
  d.Write("94 Second Team.dat", "xy");
  d.Write("95other.dat", "");
  d.Write("notes.txt", "n");
  d.Write("94hidden.dat", "h");
  d.SetAttributes("94hidden.dat", FILE_ATTRIBUTE_HIDDEN);
  d.Write("94ro.dat", "r");
  d.SetAttributes("94ro.dat", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  d.Folder("League");

  // Attribute 0 leaves out the hidden file and the folder, yet read-only and archive files still
  // match. 0x20 is the archive bit, which Windows sets on a newly written file, and 0x21 adds
  // read-only. The order is that of the DOS names: "94SECO~1" comes last because 'S' follows 'R'.
  EXPECT_EQ(Search("94*.dat", 0), (std::vector<Found>{{"94ALPHA.DAT", 0x20, 5}, {"94RO.DAT", 0x21, 1},
                                                      {"94SECO~1.DAT", 0x20, 2}}));
  // The three files above and 94hidden.dat.
  EXPECT_EQ(Search("C:\\94*.DAT", 0x02).size(), 4u) << "hidden files with the hidden bit";
  EXPECT_EQ(Search("*.*", 0x10).front(), (Found{"94ALPHA.DAT", 0x20, 5}));
  std::vector<Found> folders;
  // The bit 0x10 adds folders to the ordinary files and does not select them alone, so the files
  // are filtered out here.
  for (const Found& f : Search("*.*", 0x10))
    if (f.Attribute & 0x10) folders.push_back(f);
  EXPECT_EQ(folders, (std::vector<Found>{{"LEAGUE", 0x10, 0}})) << "the root has no . and ..";
  EXPECT_EQ(Search("9?OTHER.*", 0), (std::vector<Found>{{"95OTHER.DAT", 0x20, 0}}));
  uint16_t error = 0;
  EXPECT_TRUE(Search("*.xyz", 0, &error).empty());
  EXPECT_EQ(error, 18);
}

TEST(WindowsFolder, SubfoldersListDotAndDotDotAndPathsResolveThroughAliases) {
  ScratchDrive d;
  d.Folder("Season Archive");
  d.Write("Season Archive/94spring.dat", "abc");
  // Unlike the root, a subfolder begins with its two dot entries, and folders have size 0.
  EXPECT_EQ(Search("SEASON~1\\*.*", 0x10),
            (std::vector<Found>{{".", 0x10, 0}, {"..", 0x10, 0}, {"94SPRING.DAT", 0x20, 3}}));
  // Slashes of either kind, small letters and a step up and down again must all lead to the same
  // file.
  EXPECT_EQ(Search("c:/season~1/../season~1/94*.dat", 0), (std::vector<Found>{{"94SPRING.DAT", 0x20, 3}}));
  uint16_t handle;
  ASSERT_EQ(machine::OpenFile("\\Season~1\\94Spring.Dat", 0, handle), 0);
  char buffer[8];
  uint16_t done;
  EXPECT_EQ(machine::ReadFile(handle, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), "abc");
  // Reading at the end is no error: the call returns 0 and the count alone tells that nothing is
  // left.
  EXPECT_EQ(machine::ReadFile(handle, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(done, 0) << "the end of the file";
  EXPECT_EQ(machine::CloseFile(handle), 0);
  // The first close gave the handle up, so a second one finds it invalid.
  EXPECT_EQ(machine::CloseFile(handle), 6);
}

TEST(WindowsFolder, ErrorsAreDosNumbers) {
  ScratchDrive d;
  d.Write("a.dat", "x");
  d.Folder("sub");
  uint16_t error, handle;
  // Error 3 is for a folder on the way that is not there, 2 for a missing file in a folder that
  // is, as the two OpenFile calls below show.
  Search("missing\\*.*", 0, &error);
  EXPECT_EQ(error, 3);
  Search("..\\*.*", 0, &error);
  EXPECT_EQ(error, 3) << "nothing above the root of drive C:";
  Search("D:\\*.*", 0, &error);
  EXPECT_EQ(error, 15);
  EXPECT_EQ(machine::OpenFile("b.dat", 0, handle), 2);
  EXPECT_EQ(machine::OpenFile("missing\\a.dat", 0, handle), 3);
  EXPECT_EQ(machine::OpenFile("sub", 0, handle), 5) << "a folder";
  // Access modes are 0 read, 1 write and 2 both, so 3 is the first one out of range.
  EXPECT_EQ(machine::OpenFile("a.dat", 3, handle), 12);
  EXPECT_EQ(machine::CreateFile("CON", 0, handle), 5) << "no device names on drive C:";
  EXPECT_EQ(machine::CreateFile("missing\\new.dat", 0, handle), 3);
  EXPECT_EQ(machine::CreateFile("sub\\", 0, handle), 5);
  char path[64];
  // Here 0 means the current drive and 1 means A:, while CurrentDrive counts from A: as 0, so its
  // 2 is C:. The root is given as an empty string, without a backslash.
  EXPECT_EQ(machine::GetCurrentDirectory(0, path), 0);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(machine::GetCurrentDirectory(1, path), 15);
  EXPECT_EQ(machine::CurrentDrive(), 2);
}

TEST(WindowsFolder, AReadOnlyFileIsRefusedWithError5AndLeftAlone) {
  ScratchDrive d;
  d.Write("94ro.dat", "old");
  d.SetAttributes("94ro.dat", FILE_ATTRIBUTE_READONLY);
  uint16_t handle;
  EXPECT_EQ(machine::CreateFile("94RO.DAT", 0, handle), 5);
  EXPECT_EQ(machine::OpenFile("94RO.DAT", 1, handle), 5);
  EXPECT_EQ(machine::OpenFile("94RO.DAT", 2, handle), 5);
  EXPECT_EQ(d.Read("94ro.dat"), "old");
  // A replacement file left behind by the refused calls would show up in this list.
  EXPECT_EQ(d.Names(), (std::vector<std::string>{"94ro.dat"})) << "nothing created beside it";
  ASSERT_EQ(machine::OpenFile("94RO.DAT", 0, handle), 0) << "reading it is fine";
  EXPECT_EQ(machine::CloseFile(handle), 0);
}

TEST(WindowsFolder, CreatingAFileKeepsItsHostNameAndMakesNewFilesUnderTheirDosName) {
  ScratchDrive d;
  d.Write("Season Two.dat", "old bytes");
  uint16_t handle, done;
  // The alias must find the existing long name; making a file called SEASON~1.DAT would leave two
  // files.
  ASSERT_EQ(machine::CreateFile("SEASON~1.DAT", 0, handle), 0);
  EXPECT_EQ(machine::WriteFile(handle, "new", 3, done), 0);
  EXPECT_EQ(done, 3);
  uint16_t info;
  EXPECT_EQ(machine::GetDeviceInformation(handle, info), 0);
  // The low bits hold the drive, 2 for C:. Bit 0x40 would mean not yet written to, and the write
  // above has cleared it.
  EXPECT_EQ(info, 0x0002) << "drive C:, written";
  EXPECT_EQ(d.Read("Season Two.dat"), "old bytes") << "untouched until the close";
  EXPECT_EQ(machine::CloseFile(handle), 0);
  EXPECT_EQ(d.Read("Season Two.dat"), "new");
  ASSERT_EQ(machine::CreateFile("fresh.dat", 0, handle), 0);
  EXPECT_EQ(machine::CloseFile(handle), 0);
  // The new file was asked for in small letters and appears in capitals, while the old one keeps
  // its spelling. 'F' sorts before 'S'.
  EXPECT_EQ(d.Names(), (std::vector<std::string>{"FRESH.DAT", "Season Two.dat"}));
}

}  // namespace
