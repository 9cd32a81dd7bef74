/*
 * Packs local times into DOS's date and time words and copies an entry into a search record. Year
 * and second are limited here; month, day, hour and minute go in unchecked, so callers must pass
 * them in range.
 */
#include "platform/shared/dos_entry.h"

namespace dos_entry {

void PackEarliestDosDateTime(uint16_t& date, uint16_t& time) {
  date = (0 << 9) | (1 << 5) | 1;
  time = 0;
}

void PackLatestDosDateTime(uint16_t& date, uint16_t& time) {
  date = (127 << 9) | (12 << 5) | 31;
  time = (23 << 11) | (59 << 5) | 29;
}

void PackDosDateTime(int year, int month, int day, int hour, int minute, int second, uint16_t& date,
                     uint16_t& time) {
  if (year < 1980) return PackEarliestDosDateTime(date, time);
  if (year > 2107) return PackLatestDosDateTime(date, time);
  if (second > 59) second = 59;
  // For 1994-03-05 this is 14 << 9 | 3 << 5 | 5 = 0x1C65.
  date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

void FillSearchRecord(machine::SearchRecord& r, const EntryInfo& info, const char* name) {
  r.Attribute = info.Attribute;
  r.Time = info.Time;
  r.Date = info.Date;
  r.Size = info.Size;
  unsigned n = 0;
  for (; n < sizeof r.Name - 1 && name[n] != '\0'; ++n) r.Name[n] = name[n];
  // The rest is zeroed, so the name is NUL-terminated even when cut.
  for (; n < sizeof r.Name; ++n) r.Name[n] = '\0';
}

}  // namespace dos_entry
