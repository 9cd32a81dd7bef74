// Host names as drive C: shows them, and DOS names resolved back to the same files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/shared/dos_names.h"
#include "tests/host_folder/folder_fixture.h"

namespace folder_test {
namespace {

struct NameCase {
  const char* host;
  const char* dos;  // nullptr: not listed
};

// Every file holds its own host name, so that a resolution can be checked by content.
const NameCase kNames[] = {
    {"ROSTER.DAT", "ROSTER.DAT"},
    {"94abc.dat", "94ABC.DAT"},                 // lower case passes upper-cased
    {"12345678.123", "12345678.123"},
    {"123456789.TXT", "123456~1.TXT"},          // base too long
    {"data.json", "DATA~1.JSO"},                // extension too long
    {"Season 1994.dat", "SEASON~1.DAT"},        // spaces are dropped
    {"a.b.c.txt", "ABC~1.TXT"},                 // several dots: the last one counts
    {"x+y[1];z,=.dat", "X_Y_1_~1.DAT"},         // + [ ] ; , = are not DOS characters
    {".profile", "PROFIL~1"},                   // a leading dot
    {"name.", "NAME~1"},                        // a trailing dot
    {"caf\xc3\xa9.dat", "CAF_~1.DAT"},          // one UTF-8 character, one '_'
    {"bad\xff\xfe.dat", "BAD__~1.DAT"},         // invalid UTF-8: one '_' per byte
    {"esc\x1b[31m.dat", "ESC__3~1.DAT"},        // an escape sequence
    {"line\nfeed.dat", "LINE_F~1.DAT"},         // a newline
    {"CASE.DAT", "CASE.DAT"},                   // equal but for case: the first in
    {"Case.dat", "CASE~1.DAT"},                 //   byte order keeps the plain name
    {"case.dat", "CASE~2.DAT"},
    {"REPORT~1.TXT", "REPORT~1.TXT"},           // a plain name that looks like an alias
    {"report number 1.txt", "REPORT~2.TXT"},    // ... is never given to another file
    {"report number 10.txt", "REPORT~3.TXT"},   // numbered in byte order of host names
    {"report number 11.txt", "REPORT~4.TXT"},
    {"report number 2.txt", "REPORT~5.TXT"},
    {"report number 3.txt", "REPORT~6.TXT"},
    {"report number 4.txt", "REPORT~7.TXT"},
    {"report number 5.txt", "REPORT~8.TXT"},
    {"report number 6.txt", "REPORT~9.TXT"},
    {"report number 7.txt", "REPOR~10.TXT"},    // two digits: the base gives one more
    {"report number 8.txt", "REPOR~11.TXT"},
    {"con.txt", nullptr},                       // DOS device names are not listed
    {"NUL", nullptr},
    {"lpt1.dat", nullptr},
    {"Com4", nullptr},
    {"com5.dat", "COM5.DAT"},                   // not a device
};

class Naming : public FolderTest {};

TEST_F(Naming, HostNamesGetTheirDosNamesAndResolveBack) {
  for (const NameCase& c : kNames) WriteHost(c.host, c.host);

  std::map<std::string, Listed> listed;
  for (const Listed& l : Search("C:\\*.*", 0x37)) listed[l.Name] = l;
  size_t expected = 0;
  for (const NameCase& c : kNames) {
    if (!c.dos) continue;
    ++expected;
    ASSERT_TRUE(listed.count(c.dos)) << "no " << c.dos << " for host name " << c.host;
    EXPECT_EQ(listed[c.dos].Attribute, c.host[0] == '.' ? 0x22 : 0x20) << c.dos;
    uint16_t error;
    EXPECT_EQ(ReadDos(std::string("C:\\") + c.dos, error), c.host) << c.dos;
    EXPECT_EQ(error, 0);
    std::string lower = c.dos;
    for (char& ch : lower) ch = static_cast<char>(tolower(ch));
    EXPECT_EQ(ReadDos(lower, error), c.host) << "resolved without regard to case: " << lower;
  }
  EXPECT_EQ(listed.size(), expected) << "every listed name comes from the table, once";
  uint16_t error;
  ReadDos("C:\\CON.TXT", error);
  EXPECT_EQ(error, 2) << "a device-named file is not reachable either";
}

TEST_F(Naming, AliasesDoNotDependOnTheOrderTheFilesWereMade) {
  std::vector<std::string> hosts = {"Long Name One.dat", "long name two.dat", "LONG NAME.DAT",
                                    "longna~1.dat", "Long-Name.dat", "long.name.dat"};
  ASSERT_EQ(mkdir("first", 0755), 0);
  ASSERT_EQ(mkdir("second", 0755), 0);
  for (const std::string& h : hosts) WriteHost("first/" + h, h);
  for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) WriteHost("second/" + *it, *it);

  std::vector<std::string> first = SearchNames("C:\\FIRST\\*.*", 0x37);
  std::vector<std::string> second = SearchNames("C:\\SECOND\\*.*", 0x37);
  EXPECT_EQ(first, second);
  ASSERT_EQ(first.size(), hosts.size() + 2);  // with "." and ".."
  for (const std::string& dos : first) {
    if (dos == "." || dos == "..") continue;
    uint16_t e1, e2;
    EXPECT_EQ(ReadDos("C:\\FIRST\\" + dos, e1), ReadDos("C:\\SECOND\\" + dos, e2)) << dos;
  }
}

TEST_F(Naming, AListedAliasKeepsItsFileWhenANewNameWouldTakeItsNumber) {
  WriteHost("roster of may.dat", "may");
  ASSERT_EQ(SearchNames("*.DAT", 0x20), std::vector<std::string>{"ROSTER~1.DAT"});
  WriteHost("roster of april.dat", "april");  // sorts first: a fresh listing gives it ~1
  uint16_t error;
  EXPECT_EQ(ReadDos("ROSTER~1.DAT", error), "may") << "the name the user saw is the file opened";
  EXPECT_EQ(SearchNames("*.DAT", 0x20), (std::vector<std::string>{"ROSTER~1.DAT", "ROSTER~2.DAT"}));
}

TEST(DosComponent, NamesInDosPathsAreCutAsDosCutsThem) {
  struct Case {
    const char* given;
    const char* dos;  // nullptr: refused
  } cases[] = {
      {"roster.dat", "ROSTER.DAT"}, {"LONGFILENAME.TEXT", "LONGFILE.TEX"}, {"name.", "NAME"},
      {"94*.DAT", nullptr},         {"9?.DAT", nullptr},                   {".DAT", nullptr},
      {"A B.DAT", nullptr},         {"A+B", nullptr},                      {"A.B.C", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    folder::DosName dos;
    bool ok = folder::NormalizeDosComponent(c.given, strlen(c.given), dos);
    EXPECT_EQ(ok, c.dos != nullptr) << c.given;
    if (ok && c.dos) {
      EXPECT_STREQ(dos.Chars, c.dos) << c.given;
    }
  }
}

}  // namespace
}  // namespace folder_test
