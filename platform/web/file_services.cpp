// Files on drive C: in the page. Reading takes the bytes the page read when the file was
// opened; a created file's new text goes to the page, which puts it in place as one only
// at "close", so that the old file stays whole until the new one is complete.
#include "platform/machine.h"
#include "platform/shared/dos_error_mapping.h"
#include "platform/shared/dos_error_numbers.h"
#include "platform/shared/dos_handles.h"
#include "platform/web/folder.h"
#include "platform/web/imports.h"
#include "platform/web/web_pc.h"

namespace {

using dos_handles::kHandleFile;
using dos_handles::kHandleReplacement;
using namespace dos_error_numbers;

dos_handles::HandleTable<int32_t> handles;
char fullPath[web::kHostPathCapacity + 1 + 255 + 1];  // the folder, '/', a name, NUL

// Every file still open is dropped: a new text not closed never reaches the folder.
void DropAll() {
  for (dos_handles::OpenHandle<int32_t>& h : handles.Files)
    if (h.Use != dos_handles::kHandleFree) WebDropFile(handles.Release(h).OsFile);
}

// The host path of an existing file named by a DOS path, from the folder's listing.
uint16_t FindFile(const char* path, const web::ListedEntry*& entry, uint32_t& length) {
  web::ResolvedPath r;
  if (uint16_t error = web::ResolveDosPath(path, false, r)) return error;
  folder::DosName dos;
  if (!folder::NormalizeDosComponent(r.Last, r.LastLength, dos)) return kFileNotFound;
  web::Listing* listing;
  if (uint16_t error = web::ListingOf(r.Folder, r.FolderLength, false, listing)) return error;
  entry = web::FindDosName(*listing, dos);
  if (!entry) return kFileNotFound;
  if (entry->Info.Attribute & dos_entry::kAttrDirectory) return kAccessDenied;
  length = 0;
  for (uint32_t i = 0; i < r.FolderLength; ++i) fullPath[length++] = r.Folder[i];
  if (length > 0) fullPath[length++] = '/';
  for (uint32_t i = 0; i < entry->HostLength; ++i) fullPath[length++] = entry->Host[i];
  fullPath[length] = '\0';
  return 0;
}

uint16_t Adopt(int32_t file, dos_handles::HandleUse use, uint8_t access, uint16_t& handle) {
  if (file < 0) return static_cast<uint16_t>(-file);
  handle = handles.Adopt(use, file, access, -1);
  return 0;
}

}  // namespace

namespace web {

void StartFiles() {
  handles.Reset();
  OnProgramEnd(DropAll);
}

}  // namespace web

namespace machine {

uint16_t OpenFile(const char* path, uint8_t access, uint16_t& handle) {
  if (access > 2) return kInvalidAccess;
  if (handles.Full()) return kTooManyOpenFiles;
  const web::ListedEntry* entry;
  uint32_t length;
  if (uint16_t error = FindFile(path, entry, length)) return error;
  // Writing goes only through "create", whose new text replaces the file as one.
  if (access != 0) return kAccessDenied;
  return Adopt(WebOpenFile(fullPath, length), kHandleFile, access, handle);
}

uint16_t CreateFile(const char* path, uint16_t, uint16_t& handle) {
  if (handles.Full()) return kTooManyOpenFiles;
  const web::ListedEntry* entry;
  uint32_t length;
  // The program only rewrites files it listed and read: a new name is not made here.
  if (uint16_t error = FindFile(path, entry, length)) return error == kFileNotFound ? kAccessDenied : error;
  if (entry->Info.Attribute & dos_entry::kAttrReadOnly) return kAccessDenied;
  return Adopt(WebCreateFile(fullPath, length), kHandleReplacement, 1, handle);
}

uint16_t ReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  if (handles.IsOpenStandard(handle)) return 0;  // no standard input in the page
  dos_handles::OpenHandle<int32_t>* h = handles.Find(handle);
  if (!h) return kInvalidHandle;
  if (h->Access == 1) return kAccessDenied;
  done = static_cast<uint16_t>(WebReadBytes(h->OsFile, static_cast<uint8_t*>(buffer), count));
  return 0;
}

uint16_t WriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  if (handles.IsOpenStandard(handle)) {
    if (handle == 1 || handle == 2) WebStandardOutput(static_cast<const char*>(buffer), count);
    done = count;
    return 0;
  }
  dos_handles::OpenHandle<int32_t>* h = handles.Find(handle);
  if (!h) return kInvalidHandle;
  if (h->Access == 0) return kAccessDenied;
  done = static_cast<uint16_t>(WebWriteBytes(h->OsFile, static_cast<const uint8_t*>(buffer), count));
  h->Written = true;
  return 0;
}

uint16_t CloseFile(uint16_t handle) {
  if (handles.CloseStandard(handle)) return 0;
  dos_handles::OpenHandle<int32_t>* h = handles.Find(handle);
  if (!h) return kInvalidHandle;
  dos_handles::OpenHandle<int32_t> closing = handles.Release(*h);
  if (closing.Use != kHandleReplacement) {
    WebDropFile(closing.OsFile);
    return 0;
  }
  int32_t error = WebCloseFile(closing.OsFile);
  return static_cast<uint16_t>(error);
}

uint16_t GetDeviceInformation(uint16_t handle, uint16_t& info) {
  return handles.DeviceInformation(handle, info) ? 0 : kInvalidHandle;
}

bool TakeDeviceError(uint8_t& code) { return dos_error_mapping::TakeDeviceError(code); }

}  // namespace machine
