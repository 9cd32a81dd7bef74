// The folder half's pure parts: DOS names of Windows names by the shared alias rule,
// the Windows errors as DOS's, what a search reports of an entry.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/windows/folder/dos_errors.h"
#include "platform/windows/folder/entry_info.h"
#include "platform/windows/folder/listing.h"
#include "platform/windows/win32.h"

namespace {

// Runs the alias rule over a set of host names and gives the result by host name. Entries that the
// rule removes are absent from the map. Test for them with count, since looking one up with []
// would add it with an empty name.
std::map<std::string, std::string> DosNamesOf(const std::vector<std::string>& hosts) {
  std::vector<winfolder::ListedEntry> entries;
  for (const std::string& h : hosts) {
    winfolder::ListedEntry e;
    e.HostUtf8 = h;
    entries.push_back(e);
  }
  winfolder::AssignDosNames(entries);
  std::map<std::string, std::string> names;
  for (const auto& e : entries) names[e.HostUtf8] = e.Dos.Chars;
  return names;
}

TEST(WindowsNames, ShortNamesUpperCasedOthersAliasedInByteOrderAsOnTheHost) {
  // "Season One" loses its space and is cut to six letters to leave room for "~1", eight in all.
  // Each accented letter is two bytes in UTF-8 but becomes one underscore. R_SUM_ would fit in
  // eight, yet it still gets a number because characters were replaced.
  auto names = DosNamesOf({"Season Two.dat", "94alpha.dat", "Season One.dat", "readme", "a.b.c",
                           "r\xC3\xA9sum\xC3\xA9.txt", ".profile", "LongerName.html"});
  EXPECT_EQ(names["94alpha.dat"], "94ALPHA.DAT");
  EXPECT_EQ(names["readme"], "README");
  EXPECT_EQ(names["Season One.dat"], "SEASON~1.DAT") << "byte order: 'O' before 'T'";
  EXPECT_EQ(names["Season Two.dat"], "SEASON~2.DAT");
  EXPECT_EQ(names["a.b.c"], "AB~1.C") << "the last dot divides; the base's dots go";
  EXPECT_EQ(names["r\xC3\xA9sum\xC3\xA9.txt"], "R_SUM_~1.TXT");
  EXPECT_EQ(names["LongerName.html"], "LONGER~1.HTM");
  EXPECT_EQ(names[".profile"], "PROFIL~1") << "leading dots dropped, the base cut for the number";
}

TEST(WindowsNames, PlainNamesWinOverAliasesAndDevicesAreNotListed) {
  // The nine letters of "abcdefgh1" would shorten to ABCDEF~1, which a real file already has, so
  // the number goes on to 2. Device names are dropped in any case and with any extension.
  auto names = DosNamesOf({"abcdef~1.dat", "abcdefgh1.dat", "CON", "nul.txt", "Aux.Dat", "ok.dat"});
  EXPECT_EQ(names["abcdef~1.dat"], "ABCDEF~1.DAT");
  EXPECT_EQ(names["abcdefgh1.dat"], "ABCDEF~2.DAT") << "the plain name is taken";
  EXPECT_EQ(names.count("CON"), 0u);
  EXPECT_EQ(names.count("nul.txt"), 0u);
  EXPECT_EQ(names.count("Aux.Dat"), 0u);
  EXPECT_EQ(names["ok.dat"], "OK.DAT");
}

TEST(WindowsNames, NamesEqualButForCaseTheFirstInByteOrderKeepsThePlainName) {
  // Capitals come before small letters in byte order, so the sequence is TEAM, Team, team. The
  // later two need aliases although their names are short enough.
  auto names = DosNamesOf({"team.dat", "TEAM.DAT", "Team.dat"});
  EXPECT_EQ(names["TEAM.DAT"], "TEAM.DAT");
  EXPECT_EQ(names["Team.dat"], "TEAM~1.DAT");
  EXPECT_EQ(names["team.dat"], "TEAM~2.DAT");
}

TEST(WindowsNames, TheListingIsInDosNameOrderAndFindsEachName) {
  std::vector<winfolder::ListedEntry> entries;
  for (const char* h : {"zeta.dat", "Alpha.dat", "middle name.dat", "95B.DAT"}) {
    winfolder::ListedEntry e;
    e.HostUtf8 = h;
    entries.push_back(e);
  }
  // This call also puts the entries in DOS name order, so the listing must be filled after it.
  // Digits sort before letters, which brings 95B.DAT to the front.
  winfolder::AssignDosNames(entries);
  winfolder::Listing listing;
  listing.Entries = entries;
  std::vector<std::string> order;
  for (const auto& e : listing.Entries) order.push_back(e.Dos.Chars);
  EXPECT_EQ(order, (std::vector<std::string>{"95B.DAT", "ALPHA.DAT", "MIDDLE~1.DAT", "ZETA.DAT"}));
  folder::DosName want{};
  std::strcpy(want.Chars, "MIDDLE~1.DAT");
  // The result is an index into Entries counted from 0, or -1 if the name is not there.
  ASSERT_EQ(winfolder::FindDosName(listing, want), 2);
  std::strcpy(want.Chars, "MIDDLE~2.DAT");
  EXPECT_EQ(winfolder::FindDosName(listing, want), -1);
}

TEST(WindowsErrors, EachWindowsErrorHasItsDosNumber) {
  const struct {
    DWORD Windows;
    uint16_t Dos;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2}, {ERROR_PATH_NOT_FOUND, 3}, {ERROR_INVALID_NAME, 3},
      {ERROR_DIRECTORY, 3}, {ERROR_TOO_MANY_OPEN_FILES, 4}, {ERROR_ACCESS_DENIED, 5},
      {ERROR_ALREADY_EXISTS, 5}, {ERROR_FILE_EXISTS, 5}, {ERROR_INVALID_HANDLE, 6},
      {ERROR_NOT_ENOUGH_MEMORY, 8}, {ERROR_INVALID_DRIVE, 15}, {ERROR_NO_MORE_FILES, 18},
      {ERROR_SHARING_VIOLATION, 32}, {ERROR_LOCK_VIOLATION, 33}, {ERROR_DISK_FULL, 39},
      {ERROR_HANDLE_DISK_FULL, 39}, {ERROR_CALL_NOT_IMPLEMENTED, 31},
  };
  uint8_t code;
  machine::TakeDeviceError(code);  // whatever an earlier test left
  for (const auto& c : cases) {
    EXPECT_EQ(winfolder::DosErrorFromWindows(c.Windows), c.Dos) << c.Windows;
    // An ordinary error must not leave a device error waiting, or a later caller would take it for
    // its own.
    EXPECT_FALSE(machine::TakeDeviceError(code)) << "not a device error: " << c.Windows;
  }
}

TEST(WindowsErrors, DeviceFailuresGoThroughTheCriticalErrorRecord) {
  const struct {
    DWORD Windows;
    uint8_t Device;
  } cases[] = {{ERROR_WRITE_PROTECT, 0x00}, {ERROR_NOT_READY, 0x02}, {ERROR_WRITE_FAULT, 0x0A},
               {ERROR_READ_FAULT, 0x0B}, {ERROR_GEN_FAILURE, 0x0C}};
  for (const auto& c : cases) {
    // The five failures share the number 83; what tells them apart is the device code left in the
    // record. Taking the code empties the record, so a second take finds nothing.
    EXPECT_EQ(winfolder::DosErrorFromWindows(c.Windows), 83) << c.Windows;
    // Starts at a value no row expects, because 0x00 is itself a valid code here.
    uint8_t code = 0xFF;
    ASSERT_TRUE(machine::TakeDeviceError(code)) << c.Windows;
    EXPECT_EQ(code, c.Device);
    EXPECT_FALSE(machine::TakeDeviceError(code)) << "taken once";
  }
}

TEST(WindowsEntries, AttributesSizesAndDatesAsDosReportsThem) {
  EXPECT_EQ(winfolder::DosAttribute(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY), 0x21);
  EXPECT_EQ(winfolder::DosAttribute(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN), 0x12);
  // Only the system bit has a DOS counterpart; the other three flags must be dropped.
  EXPECT_EQ(winfolder::DosAttribute(FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                    FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_NORMAL), 0x04);
  EXPECT_EQ(winfolder::DosSize(123, false), 123u);
  // A size that does not fit is held at the largest positive 32-bit number. Plain truncation would
  // give 0x23456789. A folder has size 0 whatever is passed in.
  EXPECT_EQ(winfolder::DosSize(0x123456789ull, false), 0x7FFFFFFFu);
  EXPECT_EQ(winfolder::DosSize(4096, true), 0u);

  // Local time: a file time well inside a day so that no time zone changes the date.
  SYSTEMTIME local{2021, 6, 0, 15, 13, 45, 31, 0};
  FILETIME lft, utc;
  ASSERT_TRUE(SystemTimeToFileTime(&local, &lft));
  // PackDosDateTime takes UTC and gives local time, so the local time is turned into UTC first and
  // should come back unchanged.
  ASSERT_TRUE(LocalFileTimeToFileTime(&lft, &utc));
  uint16_t date, time;
  winfolder::PackDosDateTime(static_cast<uint64_t>(utc.dwHighDateTime) << 32 | utc.dwLowDateTime, date, time);
  // Years count from 1980, so 2021 is 41, followed by month and day. Seconds are stored in units
  // of two, so 31 becomes 15 and the odd second is lost.
  EXPECT_EQ(date, (41 << 9) | (6 << 5) | 15);
  EXPECT_EQ(time, (13 << 11) | (45 << 5) | 15);
  winfolder::PackDosDateTime(0, date, time);  // 1601
  // A date before 1980 is held at the earliest one, 1 January 1980 at midnight.
  EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(time, 0);
  winfolder::PackDosDateTime(0x7FFFFFFFFFFFFFFFull, date, time);  // far beyond 2107
  // A date too late is held at the last one that fits: 1980 + 127 = 2107, 31 December, 23:59:58,
  // the 29 standing for 58 seconds.
  EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(time, (23 << 11) | (59 << 5) | 29);
}

}  // namespace
