/*
 * Builds one list line from a directory entry. The brief form stops after the padded name; the
 * full form goes on with size or <DIR>, date, time and attribute letters, 51 columns when each
 * field fits its width. It reads nothing but the entry and the flag.
 */
#include "picker/entry_text.h"

#include "screen/fields.h"

namespace {

const char MonthNames[12][5] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

}  // namespace

bool IsDirectory(uint8_t attributes) { return (attributes & 0x10) != 0; }

// Positions count from 1 and start as spaces, so each letter keeps its column: 0x21 gives "R  A".
Text<4> AttributeLetters(uint8_t attributes) {
  Text<4> letters("    ");
  if (attributes & 0x01) letters.SetAt(1, 'R');
  if (attributes & 0x02) letters.SetAt(2, 'H');
  if (attributes & 0x04) letters.SetAt(3, 'S');
  if (attributes & 0x20) letters.SetAt(4, 'A');
  return letters;
}

Text<80> FormatEntry(const DirEntry& entry, bool fullForm) {
  Text<12> name = entry.BaseName;
  if (!entry.Extension.Empty()) {
    name.Append('.');
    name.Append(entry.Extension);
  }
  Text<80> line = JustifyLeft(name, 12, ' ');
  if (!fullForm) return line;

  if (IsDirectory(entry.Attributes))
    line.Append(JustifyRight("<DIR>", 8, ' '));
  else
    line.Append(JustifyRight(NumberText(entry.FileSize), 8, ' '));
  line.Append("    ");

  // FileTime 0x1C6F70A0 splits into date 0x1C6F (14 + 1980, month 3, day 15) and time 0x70A0 (14
  // h, 5 min): "Mar 15,1994" and " 2:05p".
  const uint16_t date = static_cast<uint16_t>(entry.FileTime >> 16);
  const uint16_t time = static_cast<uint16_t>(entry.FileTime & 0xFFFFu);
  const int32_t year = (date >> 9) + 1980;
  const unsigned month = (date >> 5) & 0x0Fu;
  const int32_t day = date & 0x1F;
  int32_t hours = time >> 11;
  const int32_t minutes = (time >> 5) & 0x3F;

  // The month is checked because the packed field can hold 0 or 13 to 15, which would index
  // outside the table.
  if (month >= 1 && month <= 12) line.Append(MonthNames[month - 1]);
  line.Append(JustifyRight(NumberText(day), 2, '0'));
  line.Append(',');
  line.Append(NumberText(year));
  line.Append("    ");

  const bool afternoon = hours > 12;
  if (afternoon) hours -= 12;
  line.Append(JustifyRight(NumberText(hours), 2, ' '));
  line.Append(':');
  line.Append(JustifyRight(NumberText(minutes), 2, '0'));
  line.Append(afternoon ? 'p' : 'a');
  line.Append("  ");
  line.Append(AttributeLetters(entry.Attributes));
  return line;
}
