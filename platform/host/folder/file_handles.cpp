#include "platform/host/folder/file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/folder/dos_errors.h"
#include "platform/host/folder/dos_paths.h"
#include "platform/host/folder/entry_info.h"
#include "platform/host/folder/file_stamp.h"
#include "platform/host/folder/journal.h"
#include "platform/host/folder/link_trust.h"
#include "platform/host/folder/replacement.h"
#include "platform/host/folder/user_notes.h"
#include "platform/machine.h"
#include "platform/shared/dos_handles.h"

namespace folder {

using namespace dos_handles;

namespace {

HandleTable<int> handles;  // the descriptors of the program's files

bool ReadOnlyFileSystem(int fd) {
  struct statvfs fs;
  return fstatvfs(fd, &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

// The file last opened for reading, as it was then: creating that file anew after
// another program changed it would write over bytes the caller never read.
struct ReadStamp {
  bool Valid;
  struct stat Then;
};
ReadStamp lastRead;

// The same file as last read, but changed since.
bool ChangedSinceRead(const struct stat& now) {
  const struct stat& then = lastRead.Then;
  return lastRead.Valid && now.st_dev == then.st_dev && now.st_ino == then.st_ino && !UnchangedFile(then, now);
}

// The program reads a roster a line at a time; a file open for reading only is read
// ahead in one piece instead, for one file at a time. Such a file is only ever read
// from front to back, so the bytes read ahead are the next ones asked for; another
// file's read gives the unread rest back to its descriptor's position.
struct ReadAhead {
  int Fd = -1;
  uint16_t At = 0, End = 0;
  bool AtEnd = false;  // the last read found the end: the next ask is answered by it
  char Bytes[4096];
};
ReadAhead ahead;

void GiveBackReadAhead() {
  if (ahead.Fd >= 0 && ahead.End > ahead.At) lseek(ahead.Fd, -static_cast<off_t>(ahead.End - ahead.At), SEEK_CUR);
  ahead.Fd = -1;
  ahead.At = ahead.End = 0;
  ahead.AtEnd = false;
}

void ForgetReadAhead(int fd) {
  if (ahead.Fd == fd) {
    ahead.Fd = -1;
    ahead.At = ahead.End = 0;
    ahead.AtEnd = false;
  }
}

// Reads count bytes (fewer at the end of the file) through the read-ahead.
uint16_t ReadAhead(int fd, char* p, uint16_t count, uint16_t& done) {
  if (ahead.Fd != fd) {
    GiveBackReadAhead();
    ahead.Fd = fd;
  }
  while (done < count) {
    if (ahead.At == ahead.End) {
      if (ahead.AtEnd) {
        ahead.AtEnd = false;  // once: a file that grows is read on after that
        break;
      }
      ssize_t n = read(fd, ahead.Bytes, sizeof ahead.Bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return DosErrorFromErrno(errno);
      ahead.AtEnd = n == 0;
      if (n == 0) break;
      ahead.At = 0;
      ahead.End = static_cast<uint16_t>(n);
    }
    uint16_t take = static_cast<uint16_t>(std::min<int>(count - done, ahead.End - ahead.At));
    std::memcpy(p + done, ahead.Bytes + ahead.At, take);
    ahead.At = static_cast<uint16_t>(ahead.At + take);
    done = static_cast<uint16_t>(done + take);
  }
  return 0;
}

uint16_t Adopt(HandleUse use, int fd, uint8_t access, int replacement, uint16_t& handle) {
  handle = handles.Adopt(use, fd, access, replacement);
  return 0;
}

}  // namespace

void CloseAllHandles() {
  for (const OpenHandle<int>& h : handles.Files) {
    if (h.Use == kHandleReplacement) AbandonReplacement(h.Replacement);
    else if (h.Use == kHandleFile) close(h.OsFile);
  }
  ahead.Fd = -1;
  handles.Reset();
  lastRead.Valid = false;
}

int OpenFileHandles() { return handles.OpenFiles(); }

}  // namespace folder

using namespace folder;

uint16_t machine::OpenFile(const char* path, uint8_t access, uint16_t& handle) {
  access &= 0x07;  // the sharing bits have no meaning here
  if (access > 2) return kInvalidAccess;
  if (handles.Full()) return kTooManyOpenFiles;
  int folderFd;
  char host[256];
  bool exists;
  if (uint16_t e = ResolveFinal(path, folderFd, host, exists)) return e;
  if (!exists) {
    close(folderFd);
    return kFileNotFound;
  }
  int realFd;
  char realName[256];
  struct stat st;
  uint16_t error = access == 0 ? FollowLinks(folderFd, host, realFd, realName, nullptr, &st)
                                : FollowLinksToWrite(folderFd, host, realFd, realName);
  close(folderFd);
  if (error != 0) return error;

  // A file only read is taken as the walk along its links last saw it (not a link).
  if (access != 0 && fstatat(realFd, realName, &st, 0) != 0) {
    error = errno == ENOENT ? kFileNotFound : DosErrorFromErrno(errno);
  } else if (S_ISDIR(st.st_mode)) {
    error = kAccessDenied;
  } else if (!S_ISREG(st.st_mode)) {
    error = kFileNotFound;  // never listed, so never there
  } else if (access != 0 && (HasNoWriteBit(st.st_mode) || ReadOnlyFileSystem(realFd))) {
    error = kAccessDenied;
  }
  int fd = -1;
  if (error == 0) {
    // A rewrite that was cut short is undone first; one still going, or one that
    // cannot be undone yet, keeps the file from being used.
    if (!PlayBackJournalOf(realFd, st.st_ino)) {
      close(realFd);
      SetRefusal(rewrite::RefusalCause::kJournalKept);
      return kSharingViolation;
    }
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    fd = openat(realFd, realName, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) error = DosErrorFromErrno(errno);
  }
  // Beyond what the heap holds, with room to spare for the roster's rows: the converter
  // refuses it unread, and its problem line cannot say why.
  if (error == 0 && access == 0 && st.st_size > static_cast<off_t>(machine::HeapMaxAvail()) + 65536)
    NoteWhyNotConverted(realFd, realName, "too large: the text after the roster cannot all be held (error 8)");
  close(realFd);
  if (error != 0) return error;
  if (access != 1) lastRead.Valid = fstat(fd, &lastRead.Then) == 0;
  return Adopt(kHandleFile, fd, access, -1, handle);
}

uint16_t machine::CreateFile(const char* path, uint16_t attribute, uint16_t& handle) {
  if (handles.Full()) return kTooManyOpenFiles;
  int folderFd;
  char host[256];
  bool exists;
  uint16_t error = ResolveFinal(path, folderFd, host, exists);
  if (error == kFileNotFound) return kPathNotFound;  // not a name a file can be given
  if (error != 0) return error;
  if (!exists && IsDeviceName(host, std::strlen(host))) {
    close(folderFd);
    return kAccessDenied;
  }
  int realFd = -1;
  char realName[256];
  if (exists) {
    error = FollowLinksToWrite(folderFd, host, realFd, realName);
    close(folderFd);
    if (error == kFileNotFound) return kAccessDenied;  // a broken link is not followed out of drive C:
    if (error != 0) return error;
    struct stat st;
    if (fstatat(realFd, realName, &st, 0) == 0 && !PlayBackJournalOf(realFd, st.st_ino)) {
      close(realFd);
      SetRefusal(rewrite::RefusalCause::kJournalKept);
      return kSharingViolation;
    }
    if (ChangedSinceRead(st)) {
      uint16_t refused =
          RefuseRewrite(realFd, realName, rewrite::RefusalCause::kChangedByAnotherProgram);
      close(realFd);
      return refused;
    }
  } else {
    realFd = folderFd;
    std::memcpy(realName, host, sizeof realName);
  }
  int index, fd;
  error = BeginReplacement(realFd, realName, exists, attribute, index, fd);
  close(realFd);
  if (error != 0) return error;
  return Adopt(kHandleReplacement, fd, 2, index, handle);
}

uint16_t machine::ReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  if (handles.IsOpenStandard(handle)) return 0;  // the keyboard is read through the BIOS, not here
  OpenHandle<int>* h = handles.Find(handle);
  if (!h) return kInvalidHandle;
  if (h->Access == 1) return kAccessDenied;
  char* p = static_cast<char*>(buffer);
  if (h->Access == 0) return ReadAhead(h->OsFile, p, count, done);
  while (done < count) {
    ssize_t n = read(h->OsFile, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) break;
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
  OpenHandle<int>* h = handles.Find(handle);
  if (!h) return kInvalidHandle;
  if (h->Access == 0) return kAccessDenied;
  h->Written = true;
  if (count == 0) {
    // DOS cuts (or extends) the file at the current position on a write of nothing.
    off_t at = lseek(h->OsFile, 0, SEEK_CUR);
    if (at < 0 || ftruncate(h->OsFile, at) != 0) return DosErrorFromErrno(errno);
    return 0;
  }
  const char* p = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = write(h->OsFile, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      done = static_cast<uint16_t>(done + n);
      continue;
    }
    int e = n == 0 ? ENOSPC : errno;
    bool full = e == ENOSPC || e == EDQUOT || e == EFBIG;
    if (h->Use == kHandleReplacement) NoteWriteFailure(h->Replacement, full ? kDiskFull : DosErrorFromErrno(e));
    if (full) return 0;  // the disk is full: fewer bytes, but not an error of the call
    return DosErrorFromErrno(e);
  }
  return 0;
}

uint16_t machine::CloseFile(uint16_t handle) {
  if (handles.CloseStandard(handle)) return 0;
  OpenHandle<int>* h = handles.Find(handle);
  if (!h) return kInvalidHandle;
  OpenHandle<int> closing = handles.Release(*h);
  if (closing.Use == kHandleReplacement) return FinishReplacement(closing.Replacement);
  ForgetReadAhead(closing.OsFile);
  return close(closing.OsFile) == 0 ? 0 : DosErrorFromErrno(errno);
}

uint16_t machine::GetDeviceInformation(uint16_t handle, uint16_t& info) {
  return handles.DeviceInformation(handle, info) ? 0 : kInvalidHandle;
}
