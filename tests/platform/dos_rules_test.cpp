/*
 * Table tests for two rules of a DOS file search: whether a name fits a wildcard mask, and whether
 * an entry's attributes let a search find it.
 */
#include "platform/shared/dos_rules.h"

#include <gtest/gtest.h>

namespace {

// Name and extension compare as separate blank-padded fields of 8 and 3 characters, ignoring case.
// '?' also accepts the padding, so "9?" takes "9" but not "945", whose third character meets a
// blank. A mask without a dot has a blank extension, hence "*" finds README and not 94ABC.DAT.
TEST(DosRules, WildcardsMatchInFcbForm) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "94ABC.DAT", true},   {"*.*", "README", true},     {"*.*", "..", true},
      {"*", "README", true},        {"*", "94ABC.DAT", false},   {"94*.dat", "94ABC.DAT", true},
      {"94*.dat", "94.DAT", true},  {"94*.dat", "A94.DAT", false}, {"94*.dat", "94ABC.DA", false},
      {"94*.dat", "94ABC.DATX", true},  // only three extension characters count
      {"9?.DAT", "94.DAT", true},   {"9?.DAT", "9.DAT", true},    {"9?.DAT", "945.DAT", false},
      {"*.DA?", "X.DA", true},      {"*.DA?", "X.DAT", true},     {"*.DA?", "X.DB", false},
      {"*.dat", ".", false},        {"*.dat", "..", false},       {"94*.DAT", "94abc.dat", true},
      {"A*B.*", "AXYZ.TXT", true},  // everything after '*' in its field is ignored
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(c.mask, c.name), c.matches) << c.mask << " against " << c.name;
}

// Each of the bits 02h, 04h and 10h set in the entry must also be requested: 10h against 12h fails
// on the leftover 02h.
TEST(DosRules, HiddenSystemAndDirectoryBitsRestrict) {
  struct Case {
    uint8_t requested, entry;
    bool found;
  } cases[] = {
      {0x00, 0x20, true},  {0x00, 0x01, true},  {0x00, 0x21, true},  // read-only, archive
      {0x00, 0x02, false}, {0x02, 0x02, true},                       // hidden
      {0x00, 0x04, false}, {0x04, 0x04, true},  {0x02, 0x06, false}, // system
      {0x00, 0x10, false}, {0x10, 0x10, true},  {0x10, 0x12, false}, {0x31, 0x10, true},
      {0x31, 0x30, true},  {0x21, 0x10, false}, {0x37, 0x16, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AttributeAllowed(c.requested, c.entry), c.found)
        << std::hex << int(c.requested) << " against " << int(c.entry);
}

}  // namespace
