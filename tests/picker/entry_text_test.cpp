/*
 * Checks how a directory entry becomes a line of text, with no files involved. MakeEntry builds an
 * entry from plain values, FormatEntry turns it into the full line or the brief name, and Str
 * makes the result comparable, trailing blanks included. With a valid month the full line has 51
 * characters in fixed columns; the brief one is the name padded to 12.
 */
#include "picker/entry_text.h"

#include <string>

#include "picker_fixture.h"

namespace {

DirEntry MakeEntry(const char* base, const char* ext, int32_t size, uint16_t date, uint16_t time,
                   uint8_t attributes) {
  DirEntry e;
  e.BaseName = base;
  e.Extension = ext;
  e.FileSize = size;
  // The date fills the upper 16 bits and the time the lower 16, so a later file has a larger
  // value. The cast comes before the shift because a uint16_t would be promoted to a signed int.
  e.FileTime = (static_cast<uint32_t>(date) << 16) | time;
  e.Attributes = attributes;
  e.PrevEntry = e.NextEntry = nullptr;
  return e;
}

std::string Str(const Text<80>& t) { return std::string(t.Chars, t.Length); }

TEST(EntryText, FullFormColumns) {
  const DirEntry e =
      MakeEntry("94ROSTER", "DAT", 12345, sim::DosDate(1994, 3, 7), sim::DosTime(14, 9, 30), 0x21);
  const std::string line = Str(FormatEntry(e, true));
  ASSERT_EQ(line.size(), 51u);
  struct Column {
    int from, to;
    const char* text;
  };
  const Column columns[] = {
      {1, 12, "94ROSTER.DAT"}, {13, 20, "   12345"}, {21, 24, "    "}, {25, 28, "Mar "},
      {29, 30, "07"},          {31, 31, ","},        {32, 35, "1994"}, {36, 39, "    "},
      {40, 41, " 2"},          {42, 42, ":"},        {43, 44, "09"},   {45, 45, "p"},
      {46, 47, "  "},          {48, 51, "R  A"},
  };
  for (const Column& c : columns)
    EXPECT_EQ(line.substr(c.from - 1, c.to - c.from + 1), c.text) << "columns " << c.from;
}

// A directory shows <DIR> where the size would be. A size of more than eight digits loses its last
// ones instead of widening the line, so 2147483647 prints as 21474836. 2107 is 1980 plus 127, the
// most that seven year bits hold.
TEST(EntryText, WholeLines) {
  const uint16_t jan = sim::DosDate(2001, 1, 31);
  const uint16_t noon = sim::DosTime(12, 0, 0);
  struct Case {
    const char* what;
    DirEntry entry;
    const char* full;
    const char* brief;
  };
  const Case cases[] = {
      {"directory", MakeEntry("OLD", "", 0, jan, noon, 0x10),
       "OLD            <DIR>    Jan 31,2001    12:00a      ", "OLD         "},
      {"parent", MakeEntry("..", "", 0, jan, noon, 0x10),
       "..             <DIR>    Jan 31,2001    12:00a      ", "..          "},
      {"no extension", MakeEntry("README", "", 7, jan, noon, 0x20),
       "README             7    Jan 31,2001    12:00a     A", "README      "},
      {"short extension", MakeEntry("A", "D", 0, jan, noon, 0x00),
       "A.D                0    Jan 31,2001    12:00a      ", "A.D         "},
      {"eight digits fit", MakeEntry("BIG", "DAT", 99999999, jan, noon, 0x20),
       "BIG.DAT     99999999    Jan 31,2001    12:00a     A", "BIG.DAT     "},
      {"nine digits keep the first eight", MakeEntry("BIG", "DAT", 100000000, jan, noon, 0x20),
       "BIG.DAT     10000000    Jan 31,2001    12:00a     A", "BIG.DAT     "},
      {"ten digits", MakeEntry("BIG", "DAT", 2147483647, jan, noon, 0x20),
       "BIG.DAT     21474836    Jan 31,2001    12:00a     A", "BIG.DAT     "},
      {"latest date", MakeEntry("X", "", 1, sim::DosDate(2107, 12, 31), noon, 0),
       "X                  1    Dec 31,2107    12:00a      ", "X           "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Str(FormatEntry(c.entry, true)), c.full);
    EXPECT_EQ(Str(FormatEntry(c.entry, false)), c.brief);
  }
}

TEST(EntryText, Hours) {
  struct Case {
    int hours, minutes;
    const char* shown;  // columns 40 to 45
  };
  const Case cases[] = {
      {0, 5, " 0:05a"},  {0, 0, " 0:00a"},  {9, 59, " 9:59a"},  {12, 30, "12:30a"},
      {13, 0, " 1:00p"}, {23, 59, "11:59p"}, {22, 10, "10:10p"},
  };
  for (const Case& c : cases) {
    const DirEntry e = MakeEntry("T", "", 0, sim::DosDate(1990, 6, 15),
                                 sim::DosTime(c.hours, c.minutes, 0), 0);
    // Hours up to 12 print as they stand with an a; from 13 on, 12 is taken off and p follows, so
    // 22:10 shows as 10:10p.
    EXPECT_EQ(Str(FormatEntry(e, true)).substr(39, 6), c.shown) << c.hours << ":" << c.minutes;
  }
}

TEST(EntryText, MonthOutsideTheYearShiftsTheLaterFields) {
  for (unsigned month : {0u, 13u, 15u}) {
    // Packed by hand: years since 1980 from bit 9, month from bit 5, day below. The four month
    // bits can hold 0 and 13 to 15, which have no name; the four characters of the month are then
    // left out and the line shrinks from 51 to 47.
    const uint16_t date = static_cast<uint16_t>(((1995 - 1980) << 9) | (month << 5) | 4);
    const DirEntry e = MakeEntry("T", "DAT", 5, date, sim::DosTime(8, 15, 0), 0x01);
    EXPECT_EQ(Str(FormatEntry(e, true)), "T.DAT              5    04,1995     8:15a  R   ")
        << "month " << month;
  }
}

TEST(EntryText, AttributeLetters) {
  struct Case {
    uint8_t attributes;
    const char* letters;
    bool directory;
  };
  // Each letter keeps its own position, so 0x21 gives R and A with two blanks between. Bit 0x10
  // decides IsDirectory and, like 0x08, has no letter.
  const Case cases[] = {
      {0x00, "    ", false}, {0x01, "R   ", false}, {0x02, " H  ", false}, {0x04, "  S ", false},
      {0x20, "   A", false}, {0x21, "R  A", false}, {0x27, "RHSA", false}, {0x10, "    ", true},
      {0x31, "R  A", true},  {0x08, "    ", false}, {0xFF, "RHSA", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attributes));
    const Text<4> letters = AttributeLetters(c.attributes);
    EXPECT_EQ(std::string(letters.Chars, letters.Length), c.letters);
    EXPECT_EQ(IsDirectory(c.attributes), c.directory);
  }
}

}  // namespace
