/*
 * Turns a file's stat into the attribute, size and packed local time that a DOS search reports;
 * the struct stat overload reduces its input to an EntryStat for the other one, which keeps the
 * last packed time between calls.
 */
#include "platform/host/folder/entry_info.h"

namespace folder {

namespace {

// The last time packed for an entry: files written together share their second, and
// the time zone lookup is the dearest part of describing one.
bool lastKnown = false;
time_t lastWhen;
uint16_t lastDate, lastTime;

}  // namespace

void ForgetPackedTimes() { lastKnown = false; }

void PackDosDateTime(time_t when, uint16_t& date, uint16_t& time) {
  struct tm t;
  if (localtime_r(&when, &t) == nullptr) {
    // No calendar date came back, so the sign of when picks the end of the DOS range.
    if (when < 0) dos_entry::PackEarliestDosDateTime(date, time);
    else dos_entry::PackLatestDosDateTime(date, time);
    return;
  }
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become January 2024.
  dos_entry::PackDosDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, date,
                             time);
}

void DescribeEntry(const EntryStat& st, bool dotName, bool readOnlyFileSystem, EntryInfo& info) {
  if (st.Folder) {
    info.Attribute = kAttrDirectory;
    info.Size = 0;
  } else {
    info.Attribute = kAttrArchive;
    if (st.NoWriteBit || readOnlyFileSystem) info.Attribute |= kAttrReadOnly;
    info.Size = st.Size;
  }
  if (dotName) info.Attribute |= kAttrHidden;
  // Without the flag, a first mtime of 0 would match the zero-initialised lastWhen and report a
  // date never packed.
  if (!lastKnown || lastWhen != st.Modified) {
    PackDosDateTime(st.Modified, lastDate, lastTime);
    lastWhen = st.Modified;
    lastKnown = true;
  }
  info.Date = lastDate;
  info.Time = lastTime;
}

void DescribeEntry(const struct stat& st, bool dotName, bool readOnlyFileSystem, EntryInfo& info) {
  EntryStat s;
  s.Found = true;
  s.Folder = S_ISDIR(st.st_mode);
  s.NoWriteBit = HasNoWriteBit(st.st_mode);
  // Compared before the cast, which would cut a 4 GiB size to 0.
  s.Size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<uint32_t>(st.st_size);
  s.Modified = st.st_mtime;
  DescribeEntry(s, dotName, readOnlyFileSystem, info);
}

}  // namespace folder
