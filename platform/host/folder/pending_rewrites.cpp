#include "platform/host/folder/pending_rewrites.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/folder/dry_run.h"
#include "platform/host/folder/file_io.h"
#include "platform/host/folder/journal.h"
#include "platform/host/folder/state_folder.h"
#include "platform/host/folder/user_notes.h"

namespace folder {

namespace {

// Layout: magic, the folder's device and inode, the inode of the temporary file and
// of the journal (8 bytes each; 0 until the file is made), then four NUL-ended strings:
// the folder's path, the temporary file, the journal being written, the journal. The
// inodes are what proves a file there the one this run made: a name alone does not.
// Records of the first layout (without the inodes) have their journal played back by
// its own checks; their other files are kept.
constexpr char kMagic[8] = {'N', 'C', 'P', 'E', 'N', 'D', '2', '\n'};
constexpr char kFirstMagic[8] = {'N', 'C', 'P', 'E', 'N', 'D', '1', '\n'};
// A record whose files are all gone, kept by its run to be written anew: it names
// nothing, and a start removes it.
constexpr char kFreeMagic[8] = {'N', 'C', 'P', 'E', 'N', 'D', '-', '\n'};
constexpr size_t kTempInodeAt = 24, kJournalInodeAt = 32, kStringsAt = 40;
constexpr size_t kRecordMax = kStringsAt + 4096 + 3 * kLeftoverNameMax;

int pendingFd = -2;  // -2: not looked for yet
bool lookedToMake = false;
char untrustedWhy[400];
bool stateFolderFull = false;

// A group's freed records, each still locked: freeing a file in the state folder costs
// a wait for the disk on some mounts, overwriting one costs nothing.
constexpr int kFreeRecordsMax = 96;
PendingRecord freeRecords[kFreeRecordsMax];
int freeCount = 0;
bool keepFreed = false;

// The body first, under the free magic, then the magic that makes it a record: a stop
// in between leaves a free record, and its files are made only after.
bool WriteOverFreeRecord(int fd, const char* bytes, size_t n) {
  return lseek(fd, 8, SEEK_SET) == 8 && WriteAll(fd, bytes + 8, n - 8) && lseek(fd, 0, SEEK_SET) == 0 &&
         write(fd, bytes, 8) == 8;
}

void NoteKeptFile(int folderFd, const char* name, const char* why) {
  char path[400], note[700];
  DescribePath(folderFd, name, path, sizeof path);
  std::snprintf(note, sizeof note, "nameconv: kept %s: %s", path, why);
  NoteForUser(note);
}

// Removes a file of the record when it is the very file the run made (inode) and no
// live run holds it; true when the record has nothing left to do with it.
bool RemoveUnheld(int folderFd, const char* name, uint64_t inode) {
  if (name[0] == '\0') return true;
  int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  // The program's own files are always its user's: whatever else has the name now is
  // not one of them, and what the record names is gone.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return true;
  }
  if (inode == 0 || st.st_ino != inode) {
    close(fd);
    if (!WritesNothing)
      NoteKeptFile(folderFd, name,
                   "it has the name of a file an interrupted rewrite made, but nothing proves it that file");
    return true;
  }
  if (WritesNothing) {
    NoteKeptFile(folderFd, name, "dry run: a real start would remove this file an interrupted rewrite left");
    close(fd);
    return false;
  }
  bool gone = flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(folderFd, name, 0) == 0;
  close(fd);
  return gone;
}

// Plays back and cleans what one ended run's record names; true when nothing is left.
bool FinishRecord(const char* recordName, const char* bytes, size_t length) {
  // A record begins with the magic, or was cut short within it; anything else under
  // a record's name is some other file, and stays.
  if (length >= 8 && std::memcmp(bytes, kFreeMagic, 8) == 0) return true;
  bool first = length >= 8 && std::memcmp(bytes, kFirstMagic, 8) == 0;
  if (!first && std::memcmp(bytes, kMagic, length < 8 ? length : 8) != 0) {
    char note[200];
    std::snprintf(note, sizeof note, "nameconv: left %.60s in the state folder alone: it is not a record of nameconv's",
                  recordName);
    NoteForUser(note);
    return false;
  }
  size_t stringsAt = first ? 24 : kStringsAt;
  if (length < stringsAt) return true;  // cut short before its files
  const char* strings[4];
  size_t at = stringsAt;
  for (const char*& s : strings) {
    if (at >= length) return true;  // not written whole: none of its files was made yet
    const char* end = static_cast<const char*>(std::memchr(bytes + at, '\0', length - at));
    if (!end) return true;
    s = bytes + at;
    at = static_cast<size_t>(end - bytes) + 1;
  }
  // Names of the program's own kinds only, none a path: a record that names anything
  // else was not written by it, and nothing it names is touched.
  if (!IsTempFileName(strings[1]) || !IsJournalWorkName(strings[2]) ||
      (strings[3][0] != '\0' && !IsJournalFileName(strings[3]))) {
    char note[200];
    std::snprintf(note, sizeof note,
                  "nameconv: kept the record %.60s of the state folder: it names files that are not nameconv's; "
                  "nothing was done",
                  recordName);
    NoteForUser(note);
    return false;
  }
  uint64_t device, inode, tempInode = 0, journalInode = 0;
  std::memcpy(&device, bytes + 8, 8);
  std::memcpy(&inode, bytes + 16, 8);
  if (!first) {
    std::memcpy(&tempInode, bytes + kTempInodeAt, 8);
    std::memcpy(&journalInode, bytes + kJournalInodeAt, 8);
  }
  int folderFd = open(strings[0], O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (folderFd < 0) {
    if (errno == ENOENT) return true;  // the folder is gone, and its files with it
    char note[4200];
    std::snprintf(note, sizeof note, "nameconv: cannot look into %.4096s to finish an interrupted rewrite; will try again",
                  strings[0]);
    NoteForUser(note);
    return false;
  }
  struct stat st;
  bool same = fstat(folderFd, &st) == 0 && st.st_dev == device && st.st_ino == inode;
  bool done = true;
  if (same) {
    // The journal first: its file may hold a mixture until it is played back.
    done = PlayBackJournal(folderFd, strings[3], journalInode);
    done = RemoveUnheld(folderFd, strings[2], journalInode) && done;
    done = RemoveUnheld(folderFd, strings[1], tempInode) && done;
  }  // else another folder has that path now: the files named are not there
  close(folderFd);
  return done;
}

}  // namespace

int PendingFolder(bool make) {
  if (pendingFd == -2 || (pendingFd == -1 && make && !lookedToMake && !WritesNothing)) {
    bool making = make && !WritesNothing;
    pendingFd = OpenStateFolder(making, untrustedWhy, sizeof untrustedWhy);
    lookedToMake = making;
  }
  return pendingFd;
}

const char* StateFolderProblem() { return untrustedWhy; }

bool NoteStateFolderFailure(int error) {
  if (error == ENOSPC || error == EDQUOT) {
    stateFolderFull = true;
    std::snprintf(untrustedWhy, sizeof untrustedWhy, "the state folder's disk is full");
  } else if (error == EACCES || error == EPERM || error == EROFS) {
    std::snprintf(untrustedWhy, sizeof untrustedWhy, "the state folder cannot be written (%s)", std::strerror(error));
  } else {
    return false;
  }
  return true;
}

bool StateFolderIsFull() { return stateFolderFull; }

// Whether a pending folder is there at all, trusted or not: records may wait in it.
static bool StateFolderIsThere() {
  char path[4200];
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state && state[0] == '/') std::snprintf(path, sizeof path, "%s/nameconv/pending", state);
  else if (home && home[0] == '/') std::snprintf(path, sizeof path, "%s/.local/state/nameconv/pending", home);
  else return false;
  struct stat st;
  return stat(path, &st) == 0;
}

void ForgetPendingFolder() {
  while (freeCount > 0) DropPendingRecord(freeRecords[--freeCount]);  // they are in the folder forgotten
  if (pendingFd >= 0) close(pendingFd);
  pendingFd = -2;
  lookedToMake = false;
  untrustedWhy[0] = '\0';
  stateFolderFull = false;
}

bool WritePendingRecord(int folderFd, const char* tempName, const char* journalWorkName,
                        const char* journalName, PendingRecord& record) {
  record.Fd = -1;
  record.Name[0] = '\0';
  int pending = PendingFolder(true);
  if (pending < 0) return true;
  char folder[4096];
  struct stat st;
  if (!FolderPath(folderFd, folder, sizeof folder) || fstat(folderFd, &st) != 0) return true;  // cannot be named
  char bytes[kRecordMax];
  uint64_t device = st.st_dev, inode = st.st_ino;
  std::memcpy(bytes, kMagic, 8);
  std::memcpy(bytes + 8, &device, 8);
  std::memcpy(bytes + 16, &inode, 8);
  std::memset(bytes + kTempInodeAt, 0, kStringsAt - kTempInodeAt);
  size_t n = kStringsAt;
  const char* strings[] = {folder, tempName, journalWorkName, journalName};
  for (const char* s : strings) {
    size_t len = std::strlen(s) + 1;
    std::memcpy(bytes + n, s, len);
    n += len;
  }
  if (freeCount > 0) {
    record = freeRecords[--freeCount];
    if (WriteOverFreeRecord(record.Fd, bytes, n)) return true;
    int error = errno;
    DropPendingRecord(record);
    errno = error;
    return false;
  }
  std::snprintf(record.Name, sizeof record.Name, "%s.rec", tempName + 1);  // without the dot
  // Made nameless, locked and written whole, then given its name: a start elsewhere
  // never sees it empty and unlocked, which is how a record cut short looks.
  int fd = openat(pending, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (flock(fd, LOCK_EX) != 0 || !WriteAll(fd, bytes, n) ||
        linkat(AT_FDCWD, self, pending, record.Name, AT_SYMLINK_FOLLOW) != 0) {
      int error = errno;
      close(fd);
      record.Name[0] = '\0';
      errno = error;  // EEXIST: the name is taken
      return false;
    }
    record.Fd = fd;
    return true;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  // A file system without nameless files: made under its name, then locked.
  fd = openat(pending, record.Name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    record.Name[0] = '\0';
    return false;
  }
  flock(fd, LOCK_EX);
  record.Fd = fd;
  if (!WriteAll(fd, bytes, n)) {
    int error = errno;
    DropPendingRecord(record);
    errno = error;
    return false;
  }
  return true;
}

bool SyncPendingRecord(const PendingRecord& record) {
  if (record.Fd < 0) return true;
  return fsync(record.Fd) == 0 && fsync(pendingFd) == 0;
}

bool NotePendingFile(const PendingRecord& record, PendingFile which, int fd) {
  if (record.Fd < 0) return true;
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  uint64_t inode = st.st_ino;
  off_t at = static_cast<off_t>(which == kPendingTemp ? kTempInodeAt : kJournalInodeAt);
  // Not pwrite: that call is the overwrite of a file in place, and stays only that.
  return lseek(record.Fd, at, SEEK_SET) == at && write(record.Fd, &inode, 8) == 8;
}

void DropPendingRecord(PendingRecord& record) {
  if (record.Fd < 0) return;
  unlinkat(pendingFd, record.Name, 0);
  close(record.Fd);
  record.Fd = -1;
}

void ReleasePendingRecord(PendingRecord& record) {
  if (record.Fd < 0) return;
  if (!keepFreed || freeCount == kFreeRecordsMax || lseek(record.Fd, 0, SEEK_SET) != 0 ||
      write(record.Fd, kFreeMagic, 8) != 8) {
    DropPendingRecord(record);
    return;
  }
  freeRecords[freeCount++] = record;
  record.Fd = -1;
}

void KeepFreedRecords(bool keep) {
  keepFreed = keep;
  if (keep) return;
  while (freeCount > 0) DropPendingRecord(freeRecords[--freeCount]);
}

void FinishPendingRewrites() {
  int pending = PendingFolder(false);
  if (pending < 0) {
    if (untrustedWhy[0] && StateFolderIsThere()) {
      char note[600];
      std::snprintf(note, sizeof note,
                    "nameconv: the state folder is not used: %s; no record of a rewrite is read or kept there",
                    untrustedWhy);
      NoteForUser(note);
    }
    return;
  }
  int listFd = openat(pending, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return;
  }
  while (struct dirent* d = readdir(dir)) {
    size_t n = std::strlen(d->d_name);
    if (n < 5 || std::strcmp(d->d_name + n - 4, ".rec") != 0) continue;
    // Never blocking: a FIFO or a device under a record's name is no record.
    int fd = openat(pending, d->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      close(fd);
      char note[200];
      std::snprintf(note, sizeof note,
                    "nameconv: left %.60s in the state folder alone: it is not a record of nameconv's", d->d_name);
      NoteForUser(note);
      continue;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {  // its run is still going
      close(fd);
      continue;
    }
    char bytes[kRecordMax];
    ssize_t got = pread(fd, bytes, sizeof bytes, 0);
    if (got >= 0 && FinishRecord(d->d_name, bytes, static_cast<size_t>(got)) && !WritesNothing)
      unlinkat(pending, d->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

}  // namespace folder
