// DOS file handles: 0 to 4 the standard devices, 5 and up the program's own files.
#include "platform/windows/win32.h"

#include <cstring>
#include <string>

#include "platform/machine.h"
#include "platform/shared/dos_handles.h"
#include "platform/shared/dos_names.h"
#include "platform/windows/folder/dos_errors.h"
#include "platform/windows/folder/dos_paths.h"
#include "platform/windows/folder/file_handles.h"
#include "platform/windows/folder/link_trust.h"
#include "platform/windows/folder/quick_stamp.h"
#include "platform/windows/folder/replacement.h"

namespace winfolder {

using namespace dos_handles;

namespace {

HandleTable<HANDLE> handles;  // the Win32 handles of the program's files

// The file last opened for reading, as it was then: creating that file anew after
// another program changed it would write over bytes the caller never read. Its volume
// is not asked for (0): it is compared only with stamps taken the same way.
bool lastReadValid = false;
FileStamp lastRead;

// The bytes read through the file last opened for reading only, and those written to the
// rewrite last created: its history entry keeps both. Held up to what the history keeps.
constexpr size_t kCaptureMax = 64u << 20;
struct Capture {
  HANDLE Os = nullptr;  // the handle still adding to it
  int Replacement = -1;
  bool Whole = false;
  std::string Bytes;
  uint64_t TemporaryIndex = 0;
  void Add(const char* p, size_t n) {
    if (Bytes.size() + n > kCaptureMax) Whole = false;
    if (Whole) Bytes.append(p, n);
  }
} readBytes, writtenBytes;
const Capture* finishing = nullptr;

uint16_t Adopt(HandleUse use, HANDLE file, uint8_t access, int replacement, uint16_t& handle) {
  handle = handles.Adopt(use, file, access, replacement);
  return 0;
}

uint16_t LastDosError() { return DosErrorFromWindows(GetLastError()); }

bool IsDiskFull(DWORD e) { return e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL; }

}  // namespace

void CloseAllHandles() {
  for (const OpenHandle<HANDLE>& h : handles.Files) {
    if (h.Use == kHandleReplacement) AbandonReplacement(h.Replacement);
    else if (h.Use == kHandleFile) CloseHandle(h.OsFile);
  }
  handles.Reset();
  lastReadValid = false;
  readBytes = Capture();
  writtenBytes = Capture();
}

int OpenFileHandles() { return handles.OpenFiles(); }

bool BytesOfRewriteBeingFinished(RewriteBytes& bytes) {
  if (finishing == nullptr || !finishing->Whole || !readBytes.Whole || !lastReadValid) return false;
  bytes.Before = &readBytes.Bytes;
  bytes.Read = lastRead;
  bytes.After = &finishing->Bytes;
  bytes.TemporaryIndex = finishing->TemporaryIndex;
  return true;
}

}  // namespace winfolder

using namespace winfolder;

uint16_t machine::OpenFile(const char* path, uint8_t access, uint16_t& handle) {
  access &= 0x07;  // the sharing bits have no meaning here
  if (access > 2) return kInvalidAccess;
  if (handles.Full()) return kTooManyOpenFiles;
  std::wstring host;
  bool exists;
  ListedEntry entry;
  if (uint16_t e = ResolveFinal(path, host, exists, entry)) return e;
  if (!exists) return kFileNotFound;
  if (access != 0)
    if (uint16_t e = ResolveForWrite(host, host)) return e;
  DWORD attributes = GetFileAttributesW(host.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return kFileNotFound;  // gone since it was listed
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kAccessDenied;
  if (access != 0 && (attributes & FILE_ATTRIBUTE_READONLY)) return kAccessDenied;
  // A rewrite in place that was cut short is undone first.
  if (!PlayBackJournal(host)) return kSharingViolation;
  DWORD rights = access == 0 ? GENERIC_READ : access == 1 ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  HANDLE f = CreateFileW(host.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return LastDosError();
  if (access != 1) {
    lastReadValid = QuickStampOfHandle(f, 0, lastRead);
    readBytes = Capture();
    readBytes.Os = f;
    readBytes.Whole = access == 0;  // a file also written through this handle is not as read
  }
  return Adopt(kHandleFile, f, access, -1, handle);
}

uint16_t machine::CreateFile(const char* path, uint16_t attribute, uint16_t& handle) {
  if (handles.Full()) return kTooManyOpenFiles;
  std::wstring host;
  bool exists;
  ListedEntry entry;
  uint16_t error = ResolveFinal(path, host, exists, entry);
  if (error == kFileNotFound) return kPathNotFound;  // not a name a file can be given
  if (error != 0) return error;
  if (!exists) {
    size_t slash = host.find_last_of(L'\\');
    std::string name = ToUtf8(host.substr(slash + 1));
    if (folder::IsDeviceName(name.data(), name.size())) return kAccessDenied;
  } else {
    if (uint16_t e = ResolveForWrite(host, host)) return e;
    // Checked before anything is created: a read-only file or a folder is refused.
    DWORD attributes = GetFileAttributesW(host.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
      return kAccessDenied;
    if (!PlayBackJournal(host)) return kSharingViolation;
    FileStamp now;
    if (lastReadValid && QuickStampOf(host, 0, now) && SameFile(now, lastRead) && !SameStamp(now, lastRead))
      return kAccessDenied;  // changed by another program after it was read: it stays as that program left it
  }
  int index;
  HANDLE f;
  if (uint16_t e = BeginReplacement(host, exists, attribute, index, f)) return e;
  writtenBytes = Capture();
  writtenBytes.Os = f;
  writtenBytes.Replacement = index;
  FileStamp temporary;
  writtenBytes.Whole = QuickStampOfHandle(f, 0, temporary);
  writtenBytes.TemporaryIndex = temporary.Index;
  return Adopt(kHandleReplacement, f, 2, index, handle);
}

uint16_t machine::ReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  if (handles.IsOpenStandard(handle)) return 0;  // the keyboard is read through the BIOS, not here
  OpenHandle<HANDLE>* h = handles.Find(handle);
  if (!h) return kInvalidHandle;
  if (h->Access == 1) return kAccessDenied;
  char* p = static_cast<char*>(buffer);
  bool capturing = h->OsFile == readBytes.Os;
  while (done < count) {
    DWORD n = 0;
    if (!::ReadFile(h->OsFile, p + done, count - done, &n, nullptr)) {
      if (capturing) readBytes.Whole = false;
      return LastDosError();
    }
    if (n == 0) break;
    if (capturing) readBytes.Add(p + done, n);
    done = static_cast<uint16_t>(done + n);
  }
  return 0;
}

uint16_t machine::WriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  if (handles.IsOpenStandard(handle)) {
    if (handle == 1 || handle == 2) WriteStandardOutput(static_cast<const char*>(buffer), count);
    done = count;  // AUX and PRN take everything and keep nothing
    return 0;
  }
  OpenHandle<HANDLE>* h = handles.Find(handle);
  if (!h) return kInvalidHandle;
  if (h->Access == 0) return kAccessDenied;
  h->Written = true;
  bool replacing = h->Use == kHandleReplacement;
  Capture* capture = replacing && h->OsFile == writtenBytes.Os ? &writtenBytes : nullptr;
  if (count == 0) {
    // DOS cuts (or extends) the file at the current position on a write of nothing.
    if ((replacing && InjectedFailure()) || !SetEndOfFile(h->OsFile)) {
      uint16_t error = LastDosError();
      if (replacing) NoteWriteFailure(h->Replacement, error);
      if (capture) capture->Whole = false;
      return error;
    }
    return 0;  // written in order from the start: the end is already here
  }
  const char* p = static_cast<const char*>(buffer);
  while (done < count) {
    DWORD n = 0;
    bool ok = !(replacing && InjectedFailure()) && ::WriteFile(h->OsFile, p + done, count - done, &n, nullptr);
    if (ok && n > 0) {
      if (capture) capture->Add(p + done, n);
      done = static_cast<uint16_t>(done + n);
      continue;
    }
    if (capture) capture->Whole = false;
    DWORD e = ok ? ERROR_DISK_FULL : GetLastError();
    uint16_t error = IsDiskFull(e) ? kDiskFull : DosErrorFromWindows(e);
    if (replacing) NoteWriteFailure(h->Replacement, error);
    if (IsDiskFull(e)) return 0;  // the disk is full: fewer bytes, but not an error of the call
    return error;
  }
  return 0;
}

uint16_t machine::CloseFile(uint16_t handle) {
  if (handles.CloseStandard(handle)) return 0;
  OpenHandle<HANDLE>* h = handles.Find(handle);
  if (!h) return kInvalidHandle;
  OpenHandle<HANDLE> closing = handles.Release(*h);
  if (closing.OsFile == readBytes.Os) readBytes.Os = nullptr;  // whole or not, it is all there is
  if (closing.Use == kHandleReplacement) {
    writtenBytes.Os = nullptr;
    finishing = closing.Replacement == writtenBytes.Replacement ? &writtenBytes : nullptr;
    uint16_t error = FinishReplacement(closing.Replacement);
    finishing = nullptr;
    return error;
  }
  return CloseHandle(closing.OsFile) ? 0 : LastDosError();
}

uint16_t machine::GetDeviceInformation(uint16_t handle, uint16_t& info) {
  return handles.DeviceInformation(handle, info) ? 0 : kInvalidHandle;
}
