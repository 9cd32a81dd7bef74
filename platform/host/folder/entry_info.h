// What a directory search reports of one host file or folder: attribute byte, packed
// local date and time, size.
#pragma once
#include <sys/stat.h>
#include <ctime>
#include <cstdint>

#include "platform/host/folder/entry_stats.h"
#include "platform/shared/dos_entry.h"

namespace folder {

using namespace dos_entry;  // the attribute bits and EntryInfo

// Local time in DOS's packed form, clamped to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
void PackDosDateTime(time_t when, uint16_t& date, uint16_t& time);

// A file has no write permission for anyone: DOS's read-only, which binds root too.
inline bool HasNoWriteBit(mode_t mode) { return (mode & 0222) == 0; }

// Folders 10h, regular files 20h, +01h for a file that is read-only (no write bit, or
// the file system is mounted read-only), +02h when the host name begins with a dot.
// Size clamped to 7FFFFFFFh; folders report 0.
// Entries with the mtime of the one before reuse its packed time, until
// ForgetPackedTimes (each new search, so that a time zone set in between counts).
void DescribeEntry(const struct stat& st, bool dotName, bool readOnlyFileSystem, EntryInfo& info);
void DescribeEntry(const EntryStat& st, bool dotName, bool readOnlyFileSystem, EntryInfo& info);
void ForgetPackedTimes();

}  // namespace folder
