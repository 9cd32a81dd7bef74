// Find first and find next: masks, requested attributes, order, "." and "..".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/folder/entry_info.h"
#include "platform/host/host.h"
#include "tests/host_folder/folder_fixture.h"

namespace folder_test {
namespace {

using Names = std::vector<std::string>;

class Search : public FolderTest {};

TEST_F(Search, MasksFollowTheDos83Rule) {
  for (const char* n : {"94ABC.DAT", "94.DAT", "A94.DAT", "94ABC.DA", "95.dat", "9.DAT", "945.DAT", "README",
                        "X.DB", "94abcdefgh.dat"})
    WriteHost(n, "");
  struct Case {
    const char* mask;
    Names found;  // in DOS name order
  } cases[] = {
      {"*.*", {"9.DAT", "94.DAT", "945.DAT", "94ABC.DA", "94ABC.DAT", "94ABCD~1.DAT", "95.DAT", "A94.DAT",
               "README", "X.DB"}},
      {"*", {"README"}},  // '*' fills the base only: no extension
      {"94*.dat", {"94.DAT", "945.DAT", "94ABC.DAT", "94ABCD~1.DAT"}},
      {"9?.DAT", {"9.DAT", "94.DAT", "95.DAT"}},  // '?' also matches the padding
      {"*.DA?", {"9.DAT", "94.DAT", "945.DAT", "94ABC.DA", "94ABC.DAT", "94ABCD~1.DAT", "95.DAT", "A94.DAT"}},
      {"94ABC.DAT", {"94ABC.DAT"}},
      {"94abc.dat", {"94ABC.DAT"}},
      {"*.TXT", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchNames(c.mask, 0x00), c.found) << "mask " << c.mask;
}

TEST_F(Search, RequestedAttributesFollowTheDosRule) {
  WriteHost("PLAIN.DAT", "");
  WriteHost("LOCKED.DAT", "");
  ASSERT_EQ(chmod("LOCKED.DAT", 0444), 0);
  WriteHost(".hidden", "");
  ASSERT_EQ(mkdir("SUB", 0755), 0);
  ASSERT_EQ(mkdir(".git", 0755), 0);
  ASSERT_EQ(mkdir("LOCKDIR", 0555), 0);  // a folder without write bits is still a plain folder

  struct Case {
    uint8_t requested;
    Names found;
  } cases[] = {
      {0x00, {"LOCKED.DAT", "PLAIN.DAT"}},  // read-only and archive never restrict
      {0x01, {"LOCKED.DAT", "PLAIN.DAT"}},
      {0x20, {"LOCKED.DAT", "PLAIN.DAT"}},
      {0x04, {"LOCKED.DAT", "PLAIN.DAT"}},  // no host entry is a system file
      {0x02, {"HIDDEN~1", "LOCKED.DAT", "PLAIN.DAT"}},
      {0x10, {"LOCKDIR", "LOCKED.DAT", "PLAIN.DAT", "SUB"}},
      {0x12, {"GIT~1", "HIDDEN~1", "LOCKDIR", "LOCKED.DAT", "PLAIN.DAT", "SUB"}},
      {0x37, {"GIT~1", "HIDDEN~1", "LOCKDIR", "LOCKED.DAT", "PLAIN.DAT", "SUB"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SearchNames("C:\\*.*", c.requested), c.found) << "attribute " << int(c.requested);

  std::vector<Listed> all = folder_test::Search("C:\\*.*", 0x37);
  std::vector<std::pair<std::string, int>> attributes;
  for (const Listed& l : all) attributes.push_back({l.Name, l.Attribute});
  EXPECT_EQ(attributes, (std::vector<std::pair<std::string, int>>{{"GIT~1", 0x12},
                                                                  {"HIDDEN~1", 0x22},
                                                                  {"LOCKDIR", 0x10},
                                                                  {"LOCKED.DAT", 0x21},
                                                                  {"PLAIN.DAT", 0x20},
                                                                  {"SUB", 0x10}}));
}

TEST_F(Search, ASubfolderListsDotAndDotDotFirstAndTheRootHasNeither) {
  ASSERT_EQ(mkdir("SUB", 0755), 0);
  WriteHost("SUB/!FIRST.DAT", "x");  // '!' sorts before '.'
  WriteHost("SUB/94A.DAT", "y");
  ASSERT_EQ(mkdir("SUB/INNER", 0755), 0);
  EXPECT_EQ(SearchNames("C:\\SUB\\*.*", 0x10), (Names{".", "..", "!FIRST.DAT", "94A.DAT", "INNER"}));
  EXPECT_EQ(SearchNames("C:\\SUB\\*.DAT", 0x21), (Names{"!FIRST.DAT", "94A.DAT"}));
  EXPECT_EQ(SearchNames("C:\\*.*", 0x10), (Names{"SUB"}));
  EXPECT_EQ(SearchNames("\\SUB\\INNER\\..\\*.DAT", 0x00), (Names{"!FIRST.DAT", "94A.DAT"}));
  for (const Listed& l : folder_test::Search("C:\\SUB\\*.*", 0x10))
    if (l.Name == "." || l.Name == "..") {
      EXPECT_EQ(l.Attribute, 0x10) << l.Name;
    }
}

TEST_F(Search, AFolderSearchAsksTheDiskOnlyAboutFolders) {
  // What the picker's folder pass relies on: folders complete, files without details.
  WriteHost("BIG.DAT", std::string(5000, 'x'));
  ASSERT_EQ(mkdir("SUB", 0755), 0);
  std::vector<Listed> found = folder_test::Search("*.*", 0x10);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Name, "BIG.DAT");
  EXPECT_EQ(found[0].Attribute, 0x20);
  EXPECT_EQ(found[1].Name, "SUB");
  EXPECT_EQ(found[1].Attribute, 0x10);
  EXPECT_NE(found[1].Date, 0) << "a folder has its date";
  std::vector<Listed> files = folder_test::Search("*.*", 0x00);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Size, 5000u);
}

TEST_F(Search, EveryChangeRightAfterAListingShowsInTheNextOne) {
  // A listing may be kept for the next search only when no later change could share
  // the folder's timestamps; changes made in the same clock tick must still show.
  Names expected;
  for (int i = 0; i < 40; ++i) {
    std::string name = "F" + std::to_string(i) + ".DAT";
    WriteHost(name, "");
    expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(SearchNames("*.DAT", 0x00), expected) << "after adding " << name;
    std::string moved = "G" + name.substr(1);
    ASSERT_EQ(rename(name.c_str(), moved.c_str()), 0);
    *std::find(expected.begin(), expected.end(), name) = moved;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(SearchNames("*.DAT", 0x00), expected) << "after renaming " << name;
  }
}

// Thousands of entries are asked about a batch at a time, by several threads: each
// still gets its own size, date and read-only bit, across the batches' edges, whatever
// lies between the entries the search returns.
TEST_F(Search, ALargeFolderDescribesEveryEntryAsItsOwnStatSays) {
  constexpr int kFiles = 2600;  // more than two batches
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.%s", i, i % 7 == 3 ? "TXT" : "DAT");
    WriteHost(name, std::string(static_cast<size_t>(i % 97), 'x'));
    if (i % 11 == 5) {
      ASSERT_EQ(chmod(name, 0444), 0);
    }
    if (i % 13 == 0) {
      struct timespec times[2] = {{86400L * (3650 + i), 0}, {86400L * (3650 + i), 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
    }
  }
  ASSERT_EQ(mkdir("D0500.DAT", 0755), 0);
  ASSERT_EQ(symlink("nowhere", "L0001.DAT"), 0);  // broken: never listed
  ASSERT_EQ(symlink("F0001.DAT", "L0002.DAT"), 0);
  std::vector<Listed> found = folder_test::Search("*.DAT", 0x12);  // not 10h alone: files in full
  size_t expected = 0;
  for (const Listed& l : found) {
    struct stat st;
    ASSERT_EQ(stat(l.Name.c_str(), &st), 0) << l.Name;
    uint16_t date, time;
    folder::PackDosDateTime(st.st_mtime, date, time);
    bool isFolder = S_ISDIR(st.st_mode);
    uint8_t attribute = isFolder ? 0x10 : (st.st_mode & 0222) == 0 ? 0x21 : 0x20;
    EXPECT_EQ(l.Attribute, attribute) << l.Name;
    EXPECT_EQ(l.Size, isFolder ? 0u : static_cast<uint32_t>(st.st_size)) << l.Name;
    EXPECT_EQ(l.Date, date) << l.Name;
    EXPECT_EQ(l.Time, time) << l.Name;
  }
  for (int i = 0; i < kFiles; ++i) expected += i % 7 != 3;
  EXPECT_EQ(found.size(), expected + 2) << "every *.DAT, the folder and the good link, not the broken one";
}

TEST_F(Search, ASecondSearchOfAnUnchangedFolderAsksTheDiskAnew) {
  for (int i = 0; i < 300; ++i) WriteHost("F" + std::to_string(i) + ".DAT", "1");
  sleep(1);  // the folder settled: its names are kept between searches
  ASSERT_EQ(folder_test::Search("*.DAT", 0).size(), 300u);
  WriteHost("F7.DAT", "longer now");  // the file changes, its folder does not
  for (const Listed& l : folder_test::Search("*.DAT", 0))
    EXPECT_EQ(l.Size, l.Name == "F7.DAT" ? 10u : 1u) << l.Name;
}

TEST_F(Search, FindNextAfterTheLastEntryKeepsSayingNoMoreFiles) {
  WriteHost("ONLY.DAT", "");
  machine::SearchRecord r{};
  ASSERT_EQ(machine::FindFirst("*.DAT", 0, r), 0);
  EXPECT_STREQ(r.Name, "ONLY.DAT");
  EXPECT_EQ(machine::FindNext(r), 18);
  EXPECT_EQ(machine::FindNext(r), 18);
  EXPECT_EQ(machine::FindFirst("*.TXT", 0, r), 18);
}

}  // namespace
}  // namespace folder_test

// The folder half gives the screen a chance to keep up while it reads a large folder;
// this definition stands in for the terminal half's and counts those chances.
namespace {
int longWorkCalls = 0;
}  // namespace

void host::DuringLongWork() { ++longWorkCalls; }

namespace folder_test {
namespace {

TEST_F(Search, ALargeListingLetsTheScreenKeepUp) {
  for (int i = 0; i < 1200; ++i) WriteHost("F" + std::to_string(i) + ".DAT", "");
  longWorkCalls = 0;
  EXPECT_EQ(SearchNames("*.DAT", 0x00).size(), 1200u);
  // Every 256 entries read from the folder and every 256 looked at by the search.
  EXPECT_GE(longWorkCalls, 2 * (1200 / 256));
  longWorkCalls = 0;
  EXPECT_EQ(SearchNames("X*.DAT", 0x00).size(), 0u);  // also when nothing matches
  EXPECT_GE(longWorkCalls, 1200 / 256);
}

}  // namespace
}  // namespace folder_test
