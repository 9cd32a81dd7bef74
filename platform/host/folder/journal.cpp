#include "platform/host/folder/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/folder/dos_errors.h"

namespace folder {

namespace {

// Layout: magic, device, inode, length (8 bytes each but the magic's 8), name length
// (4), the file's name, its old bytes, then an FNV-1a checksum of everything before.
constexpr char kMagic[8] = {'N', 'C', 'J', 'R', 'N', 'L', '1', '\n'};
constexpr size_t kFixedHeader = 8 + 8 + 8 + 8 + 4;

char copyBuffer[64 * 1024];

uint64_t Checksum(uint64_t h, const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  return h;
}
constexpr uint64_t kChecksumStart = 14695981039346656037ull;

bool WriteAll(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool PreadAll(int fd, char* bytes, size_t n, off_t at) {
  while (n > 0) {
    ssize_t r = pread(fd, bytes, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;  // shorter than it said
      return false;
    }
    bytes += r;
    n -= static_cast<size_t>(r);
    at += r;
  }
  return true;
}

// Moves a finished file from its temporary name to name without replacing anything.
int RenameNoReplace(int folderFd, const char* from, const char* to) {
  if (renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (linkat(folderFd, from, folderFd, to, 0) != 0) return -1;
  unlinkat(folderFd, from, 0);
  return 0;
}

}  // namespace

void MakeJournalName(ino_t inode, char (&name)[kLeftoverNameMax]) {
  std::snprintf(name, sizeof name, ".nameconv-%llx.jnl", static_cast<unsigned long long>(inode));
}

uint16_t WriteJournal(Replacement& r) {
  struct stat target;
  if (fstat(r.TargetFd, &target) != 0) return DosErrorFromErrno(errno);
  // Its lock is held until the end: no other run plays back a live journal.
  int fd = CreateTempFile(r.FolderFd, r.JournalName);
  if (fd < 0) {
    r.JournalName[0] = '\0';
    return DosErrorFromErrno(errno);
  }
  r.JournalFd = fd;

  char header[kFixedHeader + 256];
  uint64_t device = target.st_dev, inode = target.st_ino, length = static_cast<uint64_t>(target.st_size);
  uint32_t nameLength = static_cast<uint32_t>(std::strlen(r.TargetName));
  std::memcpy(header, kMagic, 8);
  std::memcpy(header + 8, &device, 8);
  std::memcpy(header + 16, &inode, 8);
  std::memcpy(header + 24, &length, 8);
  std::memcpy(header + 32, &nameLength, 4);
  std::memcpy(header + kFixedHeader, r.TargetName, nameLength);
  size_t headerLength = kFixedHeader + nameLength;

  uint64_t sum = Checksum(kChecksumStart, header, headerLength);
  bool ok = WriteAll(fd, header, headerLength);
  for (uint64_t at = 0; ok && at < length;) {
    size_t n = length - at < sizeof copyBuffer ? static_cast<size_t>(length - at) : sizeof copyBuffer;
    ok = PreadAll(r.TargetFd, copyBuffer, n, static_cast<off_t>(at)) && WriteAll(fd, copyBuffer, n);
    sum = Checksum(sum, copyBuffer, n);
    at += n;
  }
  ok = ok && WriteAll(fd, reinterpret_cast<const char*>(&sum), 8) && fsync(fd) == 0;
  char tempName[kLeftoverNameMax];
  std::memcpy(tempName, r.JournalName, sizeof tempName);
  if (ok) {
    // The final name first: a signal that ends the rename removes what it made.
    char finalName[kLeftoverNameMax];
    MakeJournalName(target.st_ino, finalName);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(r.JournalName, finalName, sizeof finalName);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ok = RenameNoReplace(r.FolderFd, tempName, finalName) == 0;
    // Until the folder is synced the journal's name may not outlast a crash, and then
    // nothing could undo a half-done overwrite.
    if (ok && fsync(r.FolderFd) != 0) {
      int error = errno;
      unlinkat(r.FolderFd, finalName, 0);
      errno = error;
      ok = false;
    }
  }
  if (!ok) {
    uint16_t e = errno == EEXIST ? kAccessDenied : DosErrorFromErrno(errno);
    unlinkat(r.FolderFd, tempName, 0);
    close(fd);
    r.JournalFd = -1;
    return e;
  }
  r.JournalData = static_cast<off_t>(headerLength);
  r.JournalLength = length;
  return 0;
}

bool RestoreFromJournal(int journalFd, off_t data, uint64_t length, int targetFd, char* buffer,
                        size_t bufferSize) {
  for (uint64_t at = 0; at < length;) {
    size_t n = length - at < bufferSize ? static_cast<size_t>(length - at) : bufferSize;
    ssize_t got = pread(journalFd, buffer, n, data + static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    for (ssize_t done = 0; done < got;) {
      ssize_t w = pwrite(targetFd, buffer + done, static_cast<size_t>(got - done), static_cast<off_t>(at) + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    at += static_cast<uint64_t>(got);
  }
  return ftruncate(targetFd, static_cast<off_t>(length)) == 0 && fsync(targetFd) == 0;
}

// Plays back one journal left by an ended run; true when it is gone afterwards. A
// journal is dropped unplayed only when it is not whole (it never got its final name
// whole, so its file was never touched) or its file is gone or no longer that file;
// when it cannot be read, or its file cannot be written now, it stays for a later run.
bool PlayBackJournal(int folderFd, const char* journalName) {
  int fd = openat(folderFd, journalName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat js, named;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &js) != 0) {  // its run is still going
    close(fd);
    return false;
  }
  if (js.st_nlink == 0 || fstatat(folderFd, journalName, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_ino != js.st_ino || named.st_dev != js.st_dev) {
    close(fd);  // another run played it back while this one waited for it
    return true;
  }
  char header[kFixedHeader + 256];
  uint64_t device = 0, inode = 0, length = 0;
  uint32_t nameLength = 0;
  bool unreadable = false;
  bool valid = js.st_size >= static_cast<off_t>(kFixedHeader);
  if (valid) {
    unreadable = !PreadAll(fd, header, kFixedHeader, 0);
    valid = !unreadable && std::memcmp(header, kMagic, 8) == 0;
  }
  if (valid) {
    std::memcpy(&device, header + 8, 8);
    std::memcpy(&inode, header + 16, 8);
    std::memcpy(&length, header + 24, 8);
    std::memcpy(&nameLength, header + 32, 4);
    valid = nameLength >= 1 && nameLength <= 255 &&
            static_cast<uint64_t>(js.st_size) == kFixedHeader + nameLength + length + 8;
    if (valid) {
      unreadable = !PreadAll(fd, header + kFixedHeader, nameLength, kFixedHeader);
      valid = !unreadable;
    }
  }
  size_t headerLength = kFixedHeader + nameLength;
  if (valid) {
    uint64_t sum = Checksum(kChecksumStart, header, headerLength);
    for (uint64_t at = 0; !unreadable && at < length;) {
      size_t n = length - at < sizeof copyBuffer ? static_cast<size_t>(length - at) : sizeof copyBuffer;
      unreadable = !PreadAll(fd, copyBuffer, n, static_cast<off_t>(headerLength + at));
      sum = Checksum(sum, copyBuffer, n);
      at += n;
    }
    uint64_t stored = 0;
    unreadable = unreadable ||
                 !PreadAll(fd, reinterpret_cast<char*>(&stored), 8, static_cast<off_t>(headerLength + length));
    valid = !unreadable && stored == sum;
  }
  bool done = !unreadable;
  if (valid) {
    char name[256];
    std::memcpy(name, header + kFixedHeader, nameLength);
    name[nameLength] = '\0';
    int target = openat(folderFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat ts;
    if (target < 0) {
      done = errno == ENOENT;  // gone; anything else (no write permission now) may pass
    } else if (fstat(target, &ts) != 0) {
      done = false;
    } else if (S_ISREG(ts.st_mode) && ts.st_dev == device && ts.st_ino == inode) {
      done = RestoreFromJournal(fd, static_cast<off_t>(headerLength), length, target, copyBuffer,
                                sizeof copyBuffer);
    }
    if (target >= 0) close(target);
  }
  if (done) {
    done = unlinkat(folderFd, journalName, 0) == 0;
    fsync(folderFd);
  }
  close(fd);
  return done;
}

bool PlayBackJournalOf(int folderFd, ino_t inode) {
  char name[kLeftoverNameMax];
  MakeJournalName(inode, name);
  struct stat st;
  if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return PlayBackJournal(folderFd, name);
}

}  // namespace folder
