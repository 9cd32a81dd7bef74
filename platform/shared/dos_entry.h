// What a directory search reports of one file or folder: attribute byte, packed local
// date and time, size; and the search record that carries it with the DOS name.
#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace dos_entry {

constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

struct EntryInfo {
  uint8_t Attribute;
  uint16_t Time;
  uint16_t Date;
  uint32_t Size;
};

// A local date and time in DOS's packed form, clamped to 1980-01-01 00:00:00 ..
// 2107-12-31 23:59:58 by the year; a leap second counts as second 59.
void PackDosDateTime(int year, int month, int day, int hour, int minute, int second, uint16_t& date,
                     uint16_t& time);
// The ends of that range, for times that cannot be told.
void PackEarliestDosDateTime(uint16_t& date, uint16_t& time);
void PackLatestDosDateTime(uint16_t& date, uint16_t& time);

// The entry's fields and its DOS name (cut to 12 characters) in a search record.
void FillSearchRecord(machine::SearchRecord& r, const EntryInfo& info, const char* name);

}  // namespace dos_entry
