/*
 * Fills a file's stamp from three queries on one handle and takes the volume from the caller. The
 * path variant only opens the file and passes its handle on. The stamp is written after the last
 * query has succeeded, so a failure leaves it unchanged.
 */
#include "platform/windows/folder/quick_stamp.h"

#include <string>

namespace winfolder {

namespace {

// FileInternalInformation: the index that GetFileInformationByHandle reports, without the
// volume query that comes with it there.
struct InternalInformation {
  LARGE_INTEGER Index;
};
// The union is as wide as a pointer, which puts Information where the system call writes it in
// 32-bit and 64-bit builds.
struct StatusBlock {
  union {
    LONG Status;
    void* Pointer;
  };
  ULONG_PTR Information;
};
using QueryFile = LONG(WINAPI*)(HANDLE, StatusBlock*, void*, ULONG, int);
constexpr int kFileInternalInformation = 6;

// Looked up once, on the first call; null when the export is missing, which the caller must check.
QueryFile Query() {
  static QueryFile query = reinterpret_cast<QueryFile>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  return query;
}

}  // namespace

bool QuickStampOfHandle(HANDLE file, uint64_t volume, FileStamp& stamp) {
  FILE_STANDARD_INFO standard;
  FILE_BASIC_INFO basic;
  InternalInformation internal;
  StatusBlock status{};
  QueryFile query = Query();
  if (query == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    return false;
  // Negative status values are failures. The native call reports through its result, so the last
  // error is set here.
  if (query(file, &status, &internal, sizeof internal, kFileInternalInformation) < 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  stamp.Volume = volume;
  stamp.Index = static_cast<uint64_t>(internal.Index.QuadPart);
  stamp.Size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  stamp.LastWrite = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
  stamp.Links = standard.NumberOfLinks;
  return true;
}

bool QuickStampOf(const std::wstring& path, uint64_t volume, FileStamp& stamp) {
  // Access 0 asks for attributes only, and the backup flag lets folders be opened too.
  HANDLE f = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = QuickStampOfHandle(f, volume, stamp);
  // Saved because CloseHandle may change the last error that the caller reads.
  DWORD error = GetLastError();
  CloseHandle(f);
  SetLastError(error);
  return ok;
}

}  // namespace winfolder
