// A file's stamp without its volume's serial number. Under wine that number costs a
// round trip through the mount manager (most of a whole stamp's time), and a file of a
// folder lies on the volume of that folder's files: whoever asks knows it already.
#pragma once
#include "platform/windows/win32.h"

#include <cstdint>

#include "platform/windows/folder/replacement.h"

namespace winfolder {

// Index, size, last write and links of the open file, and the volume given.
bool QuickStampOfHandle(HANDLE file, uint64_t volume, FileStamp& stamp);
bool QuickStampOf(const std::wstring& path, uint64_t volume, FileStamp& stamp);  // false with the last error set

// The same file as it was, by all but the volume.
inline bool SameButVolume(const FileStamp& a, const FileStamp& b) {
  return a.Index == b.Index && a.Size == b.Size && a.LastWrite == b.LastWrite && a.Links == b.Links;
}

}  // namespace winfolder
