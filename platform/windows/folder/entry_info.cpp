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
  return size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<uint32_t>(size);
}

void PackDosDateTime(uint64_t fileTime, uint16_t& date, uint16_t& time) {
  FILETIME utc{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st) || st.wYear < 1980) {
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
    return;
  }
  if (st.wYear > 2107) {
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date = static_cast<uint16_t>((st.wYear - 1980) << 9 | st.wMonth << 5 | st.wDay);
  time = static_cast<uint16_t>(st.wHour << 11 | st.wMinute << 5 | st.wSecond / 2);
}

}  // namespace winfolder
