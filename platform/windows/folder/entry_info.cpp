/*
 * Narrows Windows attributes, sizes and file times to what a DOS directory entry can hold, without
 * keeping any state between calls.
 */
#include "platform/windows/folder/entry_info.h"

#include "platform/windows/win32.h"

namespace winfolder {

uint8_t DosAttribute(uint32_t a) {
  uint8_t dos = static_cast<uint8_t>(a & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
  if (a & FILE_ATTRIBUTE_DIRECTORY) dos |= kAttrDirectory;
  return dos;
}

uint32_t DosSize(uint64_t size, bool folder) {
  if (folder) return 0;
  // A 3 GiB file, for example, reports 7FFFFFFFh, the largest signed 32-bit value.
  return size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<uint32_t>(size);
}

void PackDosDateTime(uint64_t fileTime, uint16_t& date, uint16_t& time) {
  FILETIME utc{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
  FILETIME local;
  SYSTEMTIME st;
  // If either conversion fails there is no usable time to pack, so the earliest DOS date stands
  // in.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st))
    return dos_entry::PackEarliestDosDateTime(date, time);
  dos_entry::PackDosDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, date, time);
}

}  // namespace winfolder
