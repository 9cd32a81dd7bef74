// Rewriting a file without ever losing it. DOS's create cuts the old file before a byte
// of the new one exists, and cannot rename over a file, so a create of an existing file
// writes a temporary file in the same folder; its close then
//   1. closes the temporary file and checks that it holds every byte written and that the
//      disk gave it room for them (a drive that runs out of room may not say so: DOSBox's
//      FAT driver reports every byte written while it keeps no cluster for them, and its
//      mounted folder loses what its buffer still held at the close),
//   2. writes a note naming the file it replaces,
//   3. puts the new copy in the old file's place (see Install) and removes the temporary file,
//   4. deletes the note.
// A run stopped before 2 leaves the old file and a temporary file, which is removed the
// next time the folder is searched; one stopped after 2 leaves the note, and the
// replacement is finished then.
#include "platform/dos/file_calls.h"
#include "platform/dos/interrupt.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"

namespace {

constexpr char kTempName[] = "NCV$TEMP.$$$";
constexpr char kNoteName[] = "NCV$NOTE.$$$";
static_assert(sizeof kNoteName == sizeof kTempName, "a folder that takes the one takes the other");
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kWriteFault = 29;
constexpr uint8_t kWriteAccess = 0x01;
constexpr uint16_t kUnwritable = 0x01 | 0x08 | 0x10;  // read-only, volume label, directory
constexpr uint16_t kArchive = 0x20;
constexpr unsigned kPathMax = 80;                      // 79 characters and the NUL

struct Replacement {
  bool Active = false;
  uint16_t Handle = 0;
  char Target[kPathMax];
  char Temp[kPathMax];
  // The note's path and the name it holds are made from Target when it is written: each
  // byte held here is one the heap has not.
  uint8_t Drive = 0;         // of the path: 0 the current one, 1 A:, ...
  uint32_t Written = 0;      // bytes the writes took
  uint16_t FreeBefore = 0;   // free clusters before the temporary file was made
  bool FreeKnown = false;
};

// INT 21h AH=36h: free clusters and bytes per cluster of a drive; false when unknown.
bool FreeSpace(uint8_t drive, uint16_t& clusters, uint32_t& clusterBytes) {
  dos::Registers r;
  r.ax = 0x3600;
  r.dx = drive;
  dos::Interrupt<0x21>(r);
  if (r.ax == 0xFFFF) return false;
  clusters = r.bx;
  clusterBytes = static_cast<uint32_t>(r.ax) * r.cx;
  return clusterBytes != 0;
}

// The temporary file got room for all its bytes: the drive had that much free, and where
// its count of free clusters moves at all, it went down by as many as the bytes need.
// (A folder mounted by an emulator reports a count that never moves.)
bool GotRoomForAll(const Replacement& r) {
  uint16_t freeAfter;
  uint32_t clusterBytes;
  if (!r.FreeKnown || !FreeSpace(r.Drive, freeAfter, clusterBytes)) return true;
  const uint32_t needed = (r.Written + clusterBytes - 1) / clusterBytes;
  if (r.FreeBefore < needed) return false;
  if (freeAfter == r.FreeBefore) return true;
  return freeAfter < r.FreeBefore && static_cast<uint32_t>(r.FreeBefore - freeAfter) >= needed;
}

// The closed temporary file holds every byte written to it. (DOSBox writes a host file
// through a buffer and says nothing when that buffer finds the disk full at the close.)
bool HoldsAllWritten(const Replacement& r) {
  uint16_t handle;
  if (dos::Open(r.Temp, 0, handle) != 0) return false;
  uint32_t size = 0;
  const uint16_t err = dos::Seek(handle, 2, size);
  dos::Close(handle);
  return err == 0 && size == r.Written;
}

Replacement pending;

unsigned Length(const char* s) {
  unsigned n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// Length of the folder part of a DOS path: up to its last '\' or ':'.
unsigned FolderLength(const char* path) {
  unsigned cut = 0;
  for (unsigned i = 0; path[i] != '\0'; ++i)
    if (path[i] == '\\' || path[i] == ':') cut = i + 1;
  return cut;
}

// The folder of path followed by name; false when that does not fit.
bool InFolder(const char* path, const char* name, char (&out)[kPathMax]) {
  const unsigned folder = FolderLength(path);
  const unsigned n = Length(name);
  if (folder + n >= kPathMax) return false;
  for (unsigned i = 0; i < folder; ++i) out[i] = path[i];
  for (unsigned i = 0; i <= n; ++i) out[folder + i] = name[i];
  return true;
}

bool Exists(const char* path) {
  uint16_t attribute;
  return dos::Attributes(path, attribute) == 0;
}

uint16_t WriteNote(const char* path, const char* name) {
  uint16_t handle;
  if (uint16_t err = dos::CreateNew(path, 0, handle)) return err;
  uint16_t count = static_cast<uint16_t>(Length(name)), done = 0;
  uint16_t err = dos::Write(handle, name, count, done);
  if (err == 0 && done != count) err = kAccessDenied;
  uint16_t closed = dos::Close(handle);
  return err != 0 ? err : closed;
}

// The name a note holds: a plain 8.3 name, else false.
bool ReadNote(const char* path, char (&name)[13]) {
  uint16_t handle;
  if (dos::Open(path, 0, handle) != 0) return false;
  uint16_t done = 0;
  const bool read = dos::Read(handle, name, 12, done) == 0;
  dos::Close(handle);
  if (!read || done == 0) return false;
  name[done] = '\0';
  for (unsigned i = 0; i < done; ++i)
    if (name[i] == '\\' || name[i] == ':' || name[i] == '*' || name[i] == '?' || name[i] < ' ')
      return false;
  return true;
}

// The time of the change for the entry the handle's file ends in, as DOS's create gives
// it: not every DOS writes it for a handle that only wrote, and an emulator's create may
// give none.
void Stamp(uint16_t handle) { dos::StampNow(handle); }

// The archive bit, which backups go by, as DOS's create sets it.
void MarkChanged(const char* path) {
  uint16_t attribute;
  if (dos::Attributes(path, attribute) == 0 && (attribute & kArchive) == 0) {
    attribute = static_cast<uint16_t>(attribute | kArchive);
    dos::Attributes(path, attribute, 1);
  }
}

// The complete new copy in temp takes the old file's place. A copy no longer than the old
// file is written into the old file's own directory entry, which keeps the entry's name
// (the long name behind the alias that DOS is shown) and what a host keeps with the file,
// and needs no room; it is written again in full after a stop. A longer copy replaces the
// old file by delete and rename. touched: the old file may no longer be whole.
uint16_t Install(const char* temp, const char* target, bool& touched) {
  touched = false;
  uint16_t from, to;
  if (uint16_t err = dos::Open(temp, 0, from)) return err;
  uint32_t newSize = 0, oldSize = 0, start;
  uint16_t err = dos::Seek(from, 2, newSize);
  if (err == 0) err = dos::Seek(from, 0, start);
  bool inPlace = err == 0 && dos::Open(target, 1, to) == 0;
  if (inPlace && (dos::Seek(to, 2, oldSize) != 0 || newSize > oldSize || dos::Seek(to, 0, start) != 0)) {
    dos::Close(to);
    inPlace = false;
  }
  if (!inPlace) {
    dos::Close(from);
    if (err != 0) return err;
    err = dos::Delete(target);
    if (err != 0 && err != kFileNotFound) return err;
    touched = true;
    return dos::Rename(temp, target);  // the copy was made with the archive bit
  }
  touched = true;
  char buffer[256];
  uint16_t got = 0, put = 0;
  do {  // the last write, of no bytes, cuts the old file at the copy's end
    err = dos::Read(from, buffer, sizeof buffer, got);
    if (err == 0) err = dos::Write(to, buffer, got, put);
    if (err == 0 && put != got) err = kWriteFault;
  } while (err == 0 && got != 0);
  dos::Close(from);
  if (err == 0) Stamp(to);
  const uint16_t closed = dos::Close(to);
  if (err == 0) err = closed;
  if (err == 0) MarkChanged(target);
  return err != 0 ? err : dos::Delete(temp);
}

uint16_t Commit(Replacement& r) {
  char note[kPathMax];
  InFolder(r.Target, kNoteName, note);  // fits: the temporary file's name is as long
  Stamp(r.Handle);  // carried by the rename, when the copy replaces the old file
  if (uint16_t err = dos::Close(r.Handle)) {
    dos::Delete(r.Temp);
    return err;
  }
  if (!HoldsAllWritten(r) || !GotRoomForAll(r)) {
    dos::Delete(r.Temp);
    return kWriteFault;
  }
  if (uint16_t err = WriteNote(note, r.Target + FolderLength(r.Target))) {
    dos::Delete(note);
    dos::Delete(r.Temp);
    return err;
  }
  bool touched;
  if (uint16_t err = Install(r.Temp, r.Target, touched)) {
    if (!touched) {
      dos::Delete(note);
      dos::Delete(r.Temp);
    }
    return err;  // else the note stays: finished next time
  }
  dos::Delete(note);
  return 0;
}

}  // namespace

namespace dos {

void NoteWritten(uint16_t handle, uint16_t count) {
  if (pending.Active && handle == pending.Handle) pending.Written += count;
}

void AbandonReplacement() {
  if (!pending.Active) return;
  pending.Active = false;
  Close(pending.Handle);
  Delete(pending.Temp);
}

void SettleReplacement(const char* path) {
  if (pending.Active) return;  // this run's own files
  char temp[kPathMax], note[kPathMax];
  if (!InFolder(path, kTempName, temp) || !InFolder(path, kNoteName, note)) return;
  if (Exists(note)) {
    char name[13];
    char target[kPathMax];
    if (!ReadNote(note, name) || !InFolder(path, name, target)) return;
    bool touched;
    if (Exists(temp) && Install(temp, target, touched) != 0) return;
    Delete(note);
  } else if (Exists(temp)) {
    Delete(temp);
  }
}

}  // namespace dos

namespace machine {

uint16_t CreateFile(const char* path, uint16_t attribute, uint16_t& handle) {
  dos::SettleReplacement(path);
  uint16_t present;
  uint16_t err = dos::Attributes(path, present);
  if (err == kFileNotFound) return dos::CreateNew(path, attribute, handle);
  if (err != 0) return err;
  // Refused before anything is made: some emulators' create cuts a read-only file.
  if ((present & kUnwritable) != 0) return kAccessDenied;
  if (pending.Active) return kTooManyOpenFiles;
  // A file may be closed to writing without the bit: an emulator's mounted folder shows a
  // host file's read-only mode only by refusing to open it for writing.
  uint16_t probe;
  if (uint16_t err = dos::Open(path, kWriteAccess, probe)) return err;
  dos::Close(probe);

  Replacement& r = pending;
  const unsigned folder = FolderLength(path);
  const unsigned nameLength = Length(path) - folder;
  if (Length(path) >= kPathMax || nameLength == 0 || nameLength > 12) return kPathNotFound;
  if (!InFolder(path, kTempName, r.Temp)) return kPathNotFound;
  for (unsigned i = 0; i <= Length(path); ++i) r.Target[i] = path[i];
  r.Drive = path[0] != '\0' && path[1] == ':' ? static_cast<uint8_t>((path[0] | 0x20) - 'a' + 1) : 0;
  uint32_t clusterBytes;
  r.FreeKnown = FreeSpace(r.Drive, r.FreeBefore, clusterBytes);
  r.Written = 0;
  // Archive, as DOS's create gives it: an emulator's create may give only the bits asked.
  if (uint16_t err = dos::CreateNew(r.Temp, attribute | kArchive, r.Handle)) return err;
  r.Active = true;
  handle = r.Handle;
  return 0;
}

uint16_t CloseFile(uint16_t handle) {
  if (pending.Active && handle == pending.Handle) {
    pending.Active = false;
    return Commit(pending);
  }
  return dos::Close(handle);
}

}  // namespace machine
