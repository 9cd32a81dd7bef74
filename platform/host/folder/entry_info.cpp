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
  bool early;
  if (localtime_r(&when, &t) == nullptr) {
    early = when < 0;
  } else if (t.tm_year + 1900 < 1980) {
    early = true;
  } else if (t.tm_year + 1900 > 2107) {
    early = false;
  } else {
    int seconds = t.tm_sec > 59 ? 59 : t.tm_sec;  // a leap second
    date = static_cast<uint16_t>(((t.tm_year + 1900 - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (seconds / 2));
    return;
  }
  if (early) {
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
  } else {
    date = (127 << 9) | (12 << 5) | 31;
    time = (23 << 11) | (59 << 5) | 29;
  }
}

void DescribeEntry(const struct stat& st, bool dotName, bool readOnlyFileSystem, EntryInfo& info) {
  if (S_ISDIR(st.st_mode)) {
    info.Attribute = kAttrDirectory;
    info.Size = 0;
  } else {
    info.Attribute = kAttrArchive;
    if (HasNoWriteBit(st.st_mode) || readOnlyFileSystem) info.Attribute |= kAttrReadOnly;
    info.Size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<uint32_t>(st.st_size);
  }
  if (dotName) info.Attribute |= kAttrHidden;
  if (!lastKnown || lastWhen != st.st_mtime) {
    PackDosDateTime(st.st_mtime, lastDate, lastTime);
    lastWhen = st.st_mtime;
    lastKnown = true;
  }
  info.Date = lastDate;
  info.Time = lastTime;
}

}  // namespace folder
