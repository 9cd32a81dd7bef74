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
#include "platform/host/folder/dry_run.h"
#include "platform/host/folder/pending_rewrites.h"
#include "platform/host/folder/user_notes.h"

namespace folder {

namespace {

// Layout: magic, device, inode, old length, new length (8 bytes each), name length (4),
// the file's name, its old bytes, its new bytes, then an FNV-1a checksum of everything
// before. A journal whose rewrite is complete but that could not be removed has its
// magic overwritten with kDoneMagic.
constexpr char kMagic[8] = {'N', 'C', 'J', 'R', 'N', 'L', '2', '\n'};
constexpr char kDoneMagic[8] = {'N', 'C', 'J', 'D', 'O', 'N', 'E', '\n'};
constexpr size_t kFixedHeader = 8 + 8 + 8 + 8 + 8 + 4;

constexpr size_t kPiece = 16 * 1024;
char copyBuffer[64 * 1024];
char fileBytes[kPiece], oldBytes[kPiece], newBytes[kPiece];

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

// Copies length bytes of from (at 0) to the end of to, adding them to the checksum.
bool CopyInto(int to, int from, uint64_t length, uint64_t& sum) {
  for (uint64_t at = 0; at < length;) {
    size_t n = length - at < sizeof copyBuffer ? static_cast<size_t>(length - at) : sizeof copyBuffer;
    if (!PreadAll(from, copyBuffer, n, static_cast<off_t>(at)) || !WriteAll(to, copyBuffer, n)) return false;
    sum = Checksum(sum, copyBuffer, n);
    at += n;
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

struct JournalHead {
  uint64_t Device, Inode, OldLength, NewLength;
  uint32_t NameLength;
  char Name[256];
  off_t OldAt() const { return static_cast<off_t>(kFixedHeader + NameLength); }
  off_t NewAt() const { return OldAt() + static_cast<off_t>(OldLength); }
};

enum Reading { kOurs, kNotOurs, kDone, kDamaged, kUnreadable };

Reading ReadJournal(int fd, off_t size, JournalHead& h) {
  char fixed[kFixedHeader];
  if (size < 8) return kNotOurs;
  if (!PreadAll(fd, fixed, size < static_cast<off_t>(kFixedHeader) ? 8 : kFixedHeader, 0)) return kUnreadable;
  if (std::memcmp(fixed, kDoneMagic, 8) == 0) return kDone;
  if (std::memcmp(fixed, kMagic, 8) != 0) return kNotOurs;
  if (size < static_cast<off_t>(kFixedHeader)) return kDamaged;
  std::memcpy(&h.Device, fixed + 8, 8);
  std::memcpy(&h.Inode, fixed + 16, 8);
  std::memcpy(&h.OldLength, fixed + 24, 8);
  std::memcpy(&h.NewLength, fixed + 32, 8);
  std::memcpy(&h.NameLength, fixed + 40, 4);
  if (h.NameLength < 1 || h.NameLength > 255 || h.OldLength > (1ull << 40) || h.NewLength > (1ull << 40) ||
      static_cast<uint64_t>(size) != kFixedHeader + h.NameLength + h.OldLength + h.NewLength + 8)
    return kDamaged;
  if (!PreadAll(fd, h.Name, h.NameLength, kFixedHeader)) return kUnreadable;
  h.Name[h.NameLength] = '\0';
  if (std::memchr(h.Name, '/', h.NameLength) || std::memchr(h.Name, '\0', h.NameLength)) return kDamaged;
  uint64_t sum = Checksum(kChecksumStart, fixed, kFixedHeader);
  sum = Checksum(sum, h.Name, h.NameLength);
  uint64_t body = h.OldLength + h.NewLength;
  for (uint64_t at = 0; at < body;) {
    size_t n = body - at < sizeof copyBuffer ? static_cast<size_t>(body - at) : sizeof copyBuffer;
    if (!PreadAll(fd, copyBuffer, n, h.OldAt() + static_cast<off_t>(at))) return kUnreadable;
    sum = Checksum(sum, copyBuffer, n);
    at += n;
  }
  uint64_t stored = 0;
  if (!PreadAll(fd, reinterpret_cast<char*>(&stored), 8, h.NewAt() + static_cast<off_t>(h.NewLength)))
    return kUnreadable;
  return stored == sum ? kOurs : kDamaged;
}

enum Match { kLeftByIt, kChangedSince, kMatchUnreadable };

// Whether the file holds what the rewrite, or the putting back of its old bytes, could
// have left: both write from the start on, so every byte is the old one or the new one
// at its place (zero past the old end while a growing file is lengthened first), and
// the length lies between the old and the new one. Another program's bytes are not.
Match LeftByTheRewrite(int journalFd, const JournalHead& h, int target, uint64_t size) {
  uint64_t shorter = h.OldLength < h.NewLength ? h.OldLength : h.NewLength;
  uint64_t longer = h.OldLength > h.NewLength ? h.OldLength : h.NewLength;
  if (size < shorter || size > longer) return kChangedSince;
  for (uint64_t at = 0; at < size;) {
    size_t n = size - at < kPiece ? static_cast<size_t>(size - at) : kPiece;
    if (!PreadAll(target, fileBytes, n, static_cast<off_t>(at))) return kMatchUnreadable;
    size_t oldN = at >= h.OldLength ? 0 : h.OldLength - at < n ? static_cast<size_t>(h.OldLength - at) : n;
    size_t newN = at >= h.NewLength ? 0 : h.NewLength - at < n ? static_cast<size_t>(h.NewLength - at) : n;
    if (oldN && !PreadAll(journalFd, oldBytes, oldN, h.OldAt() + static_cast<off_t>(at))) return kMatchUnreadable;
    if (newN && !PreadAll(journalFd, newBytes, newN, h.NewAt() + static_cast<off_t>(at))) return kMatchUnreadable;
    for (size_t i = 0; i < n; ++i) {
      char old = i < oldN ? oldBytes[i] : '\0';
      if (fileBytes[i] != old && !(i < newN && fileBytes[i] == newBytes[i])) return kChangedSince;
    }
    at += n;
  }
  return kLeftByIt;
}

void NoteKept(int folderFd, const char* journalName, const char* why) {
  char path[400], note[1500];
  DescribePath(folderFd, journalName, path, sizeof path);
  std::snprintf(note, sizeof note, "nameconv: kept %s: %s", path, why);
  NoteForUser(note);
}

enum Outcome { kGone, kKept, kBlocking };

// expectedInode: the journal's inode as its record gives it; 0 when no record names it.
Outcome PlayBack(int folderFd, const char* journalName, uint64_t expectedInode) {
  if (journalName[0] == '\0') return kGone;
  int fd = openat(folderFd, journalName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return kGone;
    NoteKept(folderFd, journalName, "the journal of an interrupted rewrite cannot be opened now");
    return kBlocking;
  }
  struct stat js, named;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &js) != 0) {  // its run is still going
    close(fd);
    return kBlocking;
  }
  if (!S_ISREG(js.st_mode)) {
    close(fd);
    return kKept;
  }
  if (js.st_uid != geteuid()) {  // every journal of ours is our own: this one was put here
    close(fd);
    NoteKept(folderFd, journalName,
             "it has the name of a journal but is another user's; it is not played back, and the file it names is "
             "not used while it is there");
    return kBlocking;
  }
  if (expectedInode != 0 && js.st_ino != expectedInode) {
    close(fd);
    NoteKept(folderFd, journalName,
             "it has the name of the journal that an interrupted rewrite made, but is not that file; it is not played "
             "back");
    return kKept;
  }
  if (js.st_nlink == 0 || fstatat(folderFd, journalName, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_ino != js.st_ino || named.st_dev != js.st_dev) {
    close(fd);  // another run played it back while this one waited for it
    return kGone;
  }
  JournalHead h;
  Outcome outcome = kBlocking;
  char why[1000];
  why[0] = '\0';
  switch (ReadJournal(fd, js.st_size, h)) {
    case kNotOurs:
      outcome = kKept;  // a file of the user's under a name like ours
      break;
    case kDone:
      outcome = kGone;
      if (WritesNothing) std::snprintf(why, sizeof why, "dry run: a real start would remove this finished journal");
      break;
    case kDamaged:
      std::snprintf(why, sizeof why, "a damaged journal of an interrupted rewrite (it may hold a file's only old bytes)");
      break;
    case kUnreadable:
      std::snprintf(why, sizeof why, "the journal of an interrupted rewrite cannot be read now");
      break;
    case kOurs: {
      char file[400];
      DescribePath(folderFd, h.Name, file, sizeof file);
      int target = openat(folderFd, h.Name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      struct stat ts;
      if (target < 0 && errno == ENOENT) {
        outcome = kKept;
        std::snprintf(why, sizeof why, "%s is gone; this journal holds its bytes from before an interrupted rewrite",
                      file);
      } else if (target < 0 || fstat(target, &ts) != 0) {
        std::snprintf(why, sizeof why, "%s cannot be written back now; this journal holds its old bytes", file);
      } else if (!S_ISREG(ts.st_mode) || ts.st_dev != h.Device || ts.st_ino != h.Inode) {
        outcome = kKept;
        std::snprintf(why, sizeof why, "%s was replaced since an interrupted rewrite; this journal holds its old bytes",
                      file);
      } else {
        Match m = LeftByTheRewrite(fd, h, target, static_cast<uint64_t>(ts.st_size));
        if (m == kChangedSince) {
          outcome = kKept;
          std::snprintf(why, sizeof why,
                        "%s was changed by another program since an interrupted rewrite; it stays as it is, and this "
                        "journal holds its bytes from before that rewrite",
                        file);
        } else if (m == kLeftByIt && WritesNothing) {
          std::snprintf(why, sizeof why,
                        "dry run: a real start would put the bytes of %s back from before an interrupted rewrite", file);
        } else if (m == kLeftByIt && RestoreFromJournal(fd, h.OldAt(), h.OldLength, target, copyBuffer,
                                                        sizeof copyBuffer)) {
          outcome = kGone;
        } else {
          std::snprintf(why, sizeof why, "%s cannot be written back now; this journal holds its old bytes", file);
        }
      }
      if (target >= 0) close(target);
      break;
    }
  }
  if (WritesNothing) {
    if (outcome == kGone) outcome = kBlocking;  // not removed: its file is not used in this run
  } else if (outcome == kGone && unlinkat(folderFd, journalName, 0) == 0) {
    fsync(folderFd);
  } else if (outcome == kGone) {
    outcome = kBlocking;
  }
  if (why[0]) NoteKept(folderFd, journalName, why);
  close(fd);
  return outcome;
}

}  // namespace

void MakeJournalName(ino_t inode, char (&name)[kLeftoverNameMax]) {
  std::snprintf(name, sizeof name, ".nameconv-%llx.jnl", static_cast<unsigned long long>(inode));
}

void MakeJournalWorkName(const char* tempName, char (&name)[kLeftoverNameMax]) {
  size_t n = std::strlen(tempName);
  if (n > 4) n -= 4;  // ".tmp"
  std::snprintf(name, sizeof name, "%.*s.jtmp", static_cast<int>(n), tempName);
}

uint16_t WriteJournal(Replacement& r) {
  struct stat target, fresh;
  if (fstat(r.TargetFd, &target) != 0 || fstat(r.TempFd, &fresh) != 0) return DosErrorFromErrno(errno);
  // Its lock is held until the end: no other run plays back a live journal.
  int fd = CreateRunFile(r.FolderFd, r.JournalWorkName, r.Record, kPendingJournal);
  if (fd < 0) return DosErrorFromErrno(errno);
  r.JournalFd = fd;

  char header[kFixedHeader + 256];
  uint64_t device = target.st_dev, inode = target.st_ino;
  uint64_t oldLength = static_cast<uint64_t>(target.st_size), newLength = static_cast<uint64_t>(fresh.st_size);
  uint32_t nameLength = static_cast<uint32_t>(std::strlen(r.TargetName));
  std::memcpy(header, kMagic, 8);
  std::memcpy(header + 8, &device, 8);
  std::memcpy(header + 16, &inode, 8);
  std::memcpy(header + 24, &oldLength, 8);
  std::memcpy(header + 32, &newLength, 8);
  std::memcpy(header + 40, &nameLength, 4);
  std::memcpy(header + kFixedHeader, r.TargetName, nameLength);
  size_t headerLength = kFixedHeader + nameLength;

  uint64_t sum = Checksum(kChecksumStart, header, headerLength);
  bool ok = WriteAll(fd, header, headerLength) && CopyInto(fd, r.TargetFd, oldLength, sum) &&
            CopyInto(fd, r.TempFd, newLength, sum);
  ok = ok && WriteAll(fd, reinterpret_cast<const char*>(&sum), 8) && fsync(fd) == 0;
  if (ok) {
    // The final name first: a signal that ends the rename removes what it made.
    char finalName[kLeftoverNameMax];
    MakeJournalName(target.st_ino, finalName);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(r.JournalName, finalName, sizeof finalName);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ok = RenameNoReplace(r.FolderFd, r.JournalWorkName, finalName) == 0;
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
    unlinkat(r.FolderFd, r.JournalWorkName, 0);
    close(fd);
    r.JournalFd = -1;
    r.JournalName[0] = '\0';
    return e;
  }
  r.JournalData = static_cast<off_t>(headerLength);
  r.JournalLength = oldLength;
  r.NewLength = newLength;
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
  // A file at its old length needs no cut: the old bytes are back without one.
  struct stat st;
  if (fstat(targetFd, &st) != 0) return false;
  if (static_cast<uint64_t>(st.st_size) != length && ftruncate(targetFd, static_cast<off_t>(length)) != 0) return false;
  return fsync(targetFd) == 0;
}

bool MarkJournalDone(int journalFd) {
  return pwrite(journalFd, kDoneMagic, 8, 0) == 8 && fsync(journalFd) == 0;
}

bool PlayBackJournal(int folderFd, const char* journalName, uint64_t expectedInode) {
  return PlayBack(folderFd, journalName, expectedInode) == kGone;
}

bool PlayBackJournalOf(int folderFd, ino_t inode) {
  char name[kLeftoverNameMax];
  MakeJournalName(inode, name);
  struct stat st;
  if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return PlayBack(folderFd, name, 0) != kBlocking;
}

}  // namespace folder
