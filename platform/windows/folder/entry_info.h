// What a directory search reports of one Windows file or folder: attribute byte, packed
// local date and time, size.
#pragma once
#include <cstdint>

#include "platform/shared/dos_entry.h"

namespace winfolder {

using namespace dos_entry;  // the attribute bits and EntryInfo

// The file's own attributes are DOS's bits (read-only, hidden, system, directory,
// archive); the rest of Windows' are dropped.
uint8_t DosAttribute(uint32_t windowsAttributes);

// A size as DOS reports it: clamped to 7FFFFFFFh; folders report 0.
uint32_t DosSize(uint64_t size, bool folder);

// A UTC file time (100 ns since 1601) as local DOS date and time, clamped to
// 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
void PackDosDateTime(uint64_t fileTime, uint16_t& date, uint16_t& time);

}  // namespace winfolder
