#include "platform/host/folder/replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/host/folder/dos_errors.h"
#include "platform/host/folder/entry_info.h"
#include "platform/host/folder/file_io.h"
#include "platform/host/folder/file_stamp.h"
#include "platform/host/folder/history_store.h"
#include "platform/host/folder/journal.h"
#include "platform/host/folder/user_notes.h"

namespace folder {

Replacement Replacements[kMaxReplacements];
mode_t CreationMask = 022;

namespace {

using rewrite::Phase;

Phase PhaseOf(const Replacement& r) { return static_cast<Phase>(r.Phase); }

uint32_t tempCounter = 0;

// The open group: its ready replacements in the order they were queued.
struct Group {
  bool Open = false;
  GroupReport Report;
  int Cap = kGroupMax;
  int Count = 0;
  int Ready[kGroupMax];
  uint32_t Id[kMaxReplacements];
  HeldHistory* History[kMaxReplacements];
} group;
uint32_t lastId = 0;
uint32_t queuedId = 0;
char copyBuffer[64 * 1024];
char abandonBuffer[16 * 1024];  // for the signal handler's playback, never shared

void SetPhase(Replacement& r, Phase phase) {
  std::atomic_signal_fence(std::memory_order_seq_cst);  // fields first, then the phase
  r.Phase = static_cast<sig_atomic_t>(phase);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void CloseFds(Replacement& r) {
  int* fds[] = {&r.TempFd, &r.TargetFd, &r.JournalFd, &r.FolderFd};
  for (int* fd : fds) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

// Async-signal-safe: only system calls on what the replacement holds, as the phase's
// undo says. The record goes with the last of its files; a journal that could not be
// played back keeps it.
void Undo(Replacement& r) {
  rewrite::UndoSteps undo = rewrite::UndoIn(PhaseOf(r));
  if (undo.PlayBackJournal) {
    if (RestoreFromJournal(r.JournalFd, r.JournalData, r.JournalLength, r.TargetFd, abandonBuffer,
                           sizeof abandonBuffer)) {
      unlinkat(r.FolderFd, r.JournalName, 0);
      fsync(r.FolderFd);
    } else {
      r.KeepRecord = true;  // the journal stays for the next start to play back
    }
  }
  if (undo.RemoveJournalWork) {
    unlinkat(r.FolderFd, r.JournalWorkName, 0);
    if (r.JournalName[0]) unlinkat(r.FolderFd, r.JournalName, 0);
  }
  if (undo.RemoveJournal) unlinkat(r.FolderFd, r.JournalName, 0);
  if (undo.RemoveTemp) {
    unlinkat(r.FolderFd, r.TempName, 0);
    if (!r.KeepRecord) DropPendingRecord(r.Record);
  }
}

void Finish(Replacement& r) {
  SetPhase(r, Phase::kNone);
  CloseFds(r);
  if (r.Record.Fd >= 0) close(r.Record.Fd);  // a record still there is for the next start
  r.Record.Fd = -1;
}

uint16_t RefuseChanged(const Replacement& r) {
  return RefuseRewrite(r.FolderFd, r.TargetName, rewrite::RefusalCause::kChangedByAnotherProgram,
                       "another program changed or replaced it while it was converted; it stays as that program "
                       "left it");
}

// Mode of the new file: the old file's, or the creation default; read-only on request.
mode_t NewFileMode(const Replacement& r) {
  mode_t mode = r.Exists ? (r.Old.st_mode & 07777) : r.NewMode;
  if (r.MakeReadOnly) mode &= ~static_cast<mode_t>(0222);
  return mode;
}

// The new bytes over the file. A file that grows is made long enough first, so that a
// failing cut is met before a byte is changed and the old bytes can be put back by
// writing alone; one that shrinks is cut last.
bool CopyTempOverTarget(Replacement& r) {
  off_t newLength = static_cast<off_t>(r.NewLength);
  if (r.NewLength > r.JournalLength && ftruncate(r.TargetFd, newLength) != 0) return false;
  for (off_t at = 0; at < newLength;) {
    ssize_t got = pread(r.TempFd, copyBuffer, sizeof copyBuffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) {
      errno = EIO;  // shorter than the journal says
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t w = pwrite(r.TargetFd, copyBuffer + done, static_cast<size_t>(got - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      if (w == 0) {
        errno = ENOSPC;
        return false;
      }
      done += w;
    }
    at += got;
  }
  if (r.NewLength < r.JournalLength && ftruncate(r.TargetFd, newLength) != 0) return false;
  return fsync(r.TargetFd) == 0;
}

// A write lease on the file for as long as it lives: another process's open of the file
// waits until it is given back. Not granted (another process has the file open, the file
// system has no leases, another user's file without the right to lease it), it is
// simply not there. The lease's break signal is ignored meanwhile: the lease is given
// back within the rewrite anyway, and the default of that signal would end the run.
class WriteLease {
 public:
  explicit WriteLease(int fd) : fd_(fd) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGIO, &ignore, &saved_) != 0) return;
    held_ = fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
    if (!held_) sigaction(SIGIO, &saved_, nullptr);
  }
  ~WriteLease() { Release(); }
  void Release() {
    if (!held_) return;
    fcntl(fd_, F_SETLEASE, F_UNLCK);
    sigaction(SIGIO, &saved_, nullptr);
    held_ = false;
  }

 private:
  int fd_;
  bool held_ = false;
  struct sigaction saved_ = {};
};

// The file open for the rewrite is still the one that was read, unchanged, and still
// under its name.
bool StillTheFileRead(const Replacement& r) {
  struct stat now, named;
  return fstat(r.TargetFd, &now) == 0 && UnchangedFile(r.Old, now) &&
         fstatat(r.FolderFd, r.TargetName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == now.st_dev &&
         named.st_ino == now.st_ino;
}

// A rewrite in place under way: its replacement, and the lease on its file.
struct InPlaceRun {
  Replacement& R;
  WriteLease& Lease;
};
Replacement& of(void* self) { return static_cast<InPlaceRun*>(self)->R; }

// The rewrite for a file that a rename would not keep (hard links, a bind mount, an
// owner we cannot give): the old bytes go to a journal first, then the file itself is
// overwritten. On failure the old bytes are put back.
uint16_t RewriteInPlace(Replacement& r) {
  if (r.Record.Fd < 0) {
    // Without a record only a later start in this very folder would find the journal,
    // and the file would be a mixture meanwhile: it is not overwritten at all.
    char why[700];
    const char* problem = StateFolderProblem();
    if (problem[0])
      std::snprintf(why, sizeof why,
                    "it must be rewritten in place, and the state folder that would keep the record of that for a "
                    "later start is not used: %s",
                    problem);
    else
      std::snprintf(why, sizeof why,
                    "it must be rewritten in place, and no record of that could be kept in a state folder "
                    "($XDG_STATE_HOME or $HOME/.local/state) for a later start to finish it");
    return RefuseRewrite(r.FolderFd, r.TargetName,
                         StateFolderIsFull() ? rewrite::RefusalCause::kStateFolderFull
                                             : rewrite::RefusalCause::kNoStateFolder,
                         why);
  }
  r.TargetFd = openat(r.FolderFd, r.TargetName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (r.TargetFd < 0) return DosErrorFromErrno(errno);
  // From before the last check to the last write, another open of the file for writing
  // waits (where the system grants the lease); the checks below cover the rest.
  WriteLease lease(r.TargetFd);
  struct stat now;
  if (fstat(r.TargetFd, &now) != 0) return DosErrorFromErrno(errno);
  if (now.st_dev != r.Old.st_dev || now.st_ino != r.Old.st_ino) return RefuseChanged(r);
  if (!UnchangedFile(r.Old, now)) return RefuseChanged(r);

  // The shared steps over this replacement's descriptors.
  InPlaceRun run{r, lease};
  rewrite::InPlaceCalls calls{
      &run,
      [](void* self, Phase phase) { SetPhase(of(self), phase); },
      [](void* self) { return WriteJournal(of(self)); },
      [](void* self) { return SyncPendingRecord(of(self).Record); },
      // The lease does not keep out a writer that held the file open already, nor a
      // file renamed over its name.
      [](void* self) { return StillTheFileRead(of(self)); },
      [](void* self) {
        unlinkat(of(self).FolderFd, of(self).JournalName, 0);
        fsync(of(self).FolderFd);
      },
      [](void* self) { return CopyTempOverTarget(of(self)); },
      [](void* self) {
        static_cast<InPlaceRun*>(self)->Lease.Release();
        const Replacement& r = of(self);
        struct stat named;
        return fstatat(r.FolderFd, r.TargetName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == r.Old.st_dev &&
               named.st_ino == r.Old.st_ino;
      },
      [](void* self) { return unlinkat(of(self).FolderFd, of(self).JournalName, 0) == 0; },
      [](void* self) {
        if (!MarkJournalDone(of(self).JournalFd)) return false;
        of(self).KeepRecord = true;  // so that the next start removes it, wherever it begins
        return true;
      },
      [](void* self) { Undo(of(self)); },
      [](void* self, bool) { fsync(of(self).FolderFd); },
      [](void*) { return DosErrorFromErrno(errno); },
      [](void* self) { return RefuseChanged(of(self)); },
  };
  return rewrite::RewriteInPlace(calls);
}

// The new name is made but may not outlast a crash: the file is converted, and the user
// is told that this may not last.
void SyncFolderAfterRename(const Replacement& r) {
  if (fsync(r.FolderFd) == 0) return;
  char file[400], note[700];
  DescribePath(r.FolderFd, r.TargetName, file, sizeof file);
  std::snprintf(note, sizeof note,
                "nameconv: %s was rewritten, but its folder could not be synced (%s): a crash soon may undo it",
                file, std::strerror(errno));
  NoteForUser(note);
}

// Gives the temporary file the old file's owner; false when it cannot have it.
bool KeepOwner(const Replacement& r) {
  if (fchown(r.TempFd, r.Old.st_uid, r.Old.st_gid) == 0) return true;
  struct stat mine;
  return fstat(r.TempFd, &mine) == 0 && mine.st_uid == r.Old.st_uid && mine.st_gid == r.Old.st_gid;
}

}  // namespace

void MakeTempName(char (&name)[kLeftoverNameMax]) {
  std::snprintf(name, sizeof name, ".nameconv-%ld-%u.tmp", static_cast<long>(getpid()), ++tempCounter);
}

int CreateRunFile(int folderFd, const char* name, const PendingRecord& record, PendingFile which) {
  // Nameless first where the file system allows it: its inode is in the record before
  // its name exists, so that a stop at any point leaves nothing a start cannot prove.
  int fd = openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    flock(fd, LOCK_EX);  // tells a later run that this one still owns the file
    if (!NotePendingFile(record, which, fd) || linkat(AT_FDCWD, self, folderFd, name, AT_SYMLINK_FOLLOW) != 0) {
      int error = errno;
      close(fd);
      errno = error;
      if (error != ENOENT) return -1;  // ENOENT: no /proc to name it by; made by its name below
    } else {
      return fd;
    }
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return -1;
  }
  fd = openat(folderFd, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  flock(fd, LOCK_EX);
  if (!NotePendingFile(record, which, fd)) {
    int error = errno;
    unlinkat(folderFd, name, 0);
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// The refusal's DOS error, its reason kept for the user.
static uint16_t NotConverted(int folderFd, const char* name, uint16_t error, const char* why) {
  char reason[200];
  std::snprintf(reason, sizeof reason, "%s (error %u)", why, static_cast<unsigned>(error));
  folder::NoteWhyNotConverted(folderFd, name, reason);
  return error;
}

static void DropAbandonedHistory();

uint16_t BeginReplacement(int folderFd, const char* targetName, bool exists, uint16_t attribute, int& index,
                          int& tempFd) {
  if (attribute & 0x18) return kAccessDenied;  // a volume label or a folder is no file
  if (group.Count >= group.Cap) CommitReplacementGroup();
  DropAbandonedHistory();  // before a slot of one is taken again
  int slot = -1;
  for (int i = 0; i < kMaxReplacements && slot < 0; ++i)
    if (PhaseOf(Replacements[i]) == Phase::kNone) slot = i;
  if (slot < 0 && group.Count > 0) {
    CommitReplacementGroup();
    for (int i = 0; i < kMaxReplacements && slot < 0; ++i)
      if (PhaseOf(Replacements[i]) == Phase::kNone) slot = i;
  }
  if (slot < 0) return kTooManyOpenFiles;
  Replacement& r = Replacements[slot];
  r.TempFd = r.TargetFd = r.JournalFd = r.FolderFd = -1;
  r.Exists = exists;
  r.MakeReadOnly = (attribute & 0x01) != 0;
  r.Failure = 0;
  r.NewMode = 0666 & ~CreationMask;
  r.JournalName[0] = '\0';
  r.JournalWorkName[0] = '\0';
  r.Record.Fd = -1;
  r.KeepRecord = false;
  r.NewLength = 0;
  r.JournalLength = 0;

  if (exists) {
    if (fstatat(folderFd, targetName, &r.Old, AT_SYMLINK_NOFOLLOW) != 0) return DosErrorFromErrno(errno);
    if (!S_ISREG(r.Old.st_mode)) return kAccessDenied;
    // Read-only binds root too, as it binds everyone on DOS.
    if (HasNoWriteBit(r.Old.st_mode)) return NotConverted(folderFd, targetName, kAccessDenied, "it is read-only");
    struct statvfs fs;
    if (fstatvfs(folderFd, &fs) == 0 && (fs.f_flag & ST_RDONLY))
      return NotConverted(folderFd, targetName, kAccessDenied, "it is on a read-only file system");
    int probe = openat(folderFd, targetName, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (probe < 0) return NotConverted(folderFd, targetName, DosErrorFromErrno(errno), std::strerror(errno));
    close(probe);
  }

  size_t n = std::strlen(targetName);
  if (n >= sizeof r.TargetName) return kPathNotFound;
  std::memcpy(r.TargetName, targetName, n + 1);
  r.TempName[0] = '\0';
  r.FolderFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (r.FolderFd < 0) return DosErrorFromErrno(errno);
  // The record first, then the file it names: a name whose record exists already was
  // an earlier run's of the same process number, and is passed over.
  char journalName[kLeftoverNameMax] = "";
  if (exists) MakeJournalName(r.Old.st_ino, journalName);
  int fd = -1;
  uint16_t e = kAccessDenied;
  bool folderRefused = false;
  for (int tries = 0; tries < 64 && fd < 0; ++tries) {
    MakeTempName(r.TempName);
    MakeJournalWorkName(r.TempName, r.JournalWorkName);
    if (!WritePendingRecord(r.FolderFd, r.TempName, r.JournalWorkName, journalName, r.Record)) {
      int error = errno;
      e = DosErrorFromErrno(error);
      if (error == EEXIST) continue;
      // A state folder that is full or cannot be written keeps no record; a rename
      // needs none, and a rewrite in place is refused with that reason.
      if (!NoteStateFolderFailure(error)) break;
    }
    SetPhase(r, Phase::kWritingTemp);  // before the file exists: a signal right after its creation removes it
    fd = CreateRunFile(r.FolderFd, r.TempName, r.Record, kPendingTemp);
    if (fd >= 0) break;
    int error = errno;
    e = DosErrorFromErrno(error);
    folderRefused = error == EACCES || error == EPERM || error == EROFS;
    SetPhase(r, Phase::kNone);
    DropPendingRecord(r.Record);
    if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
      e = RefuseRewrite(r.FolderFd, r.TargetName, rewrite::RefusalCause::kFolderNotWritable);
      break;
    }
    if (error != EEXIST) break;
  }
  if (fd < 0) {
    r.TempName[0] = '\0';  // whatever has that name is not ours
    Finish(r);
    return folderRefused ? NotConverted(folderFd, targetName, e, "its folder cannot be written") : e;
  }
  r.TempFd = fd;
  index = slot;
  tempFd = fd;
  return 0;
}

// The end of a replacement that FinishReplacement or the group's commit has made final
// (error 0) or given up.
static uint16_t Conclude(int index, uint16_t error) {
  Replacement& r = Replacements[index];
  if (error != 0) {
    SetPhase(r, Phase::kRolledBack);
    AbandonReplacement(index);
    return error;
  }
  // A temporary file that stays is removed at the next start, through its record.
  bool tempStays = PhaseOf(r) == Phase::kFinishing && unlinkat(r.FolderFd, r.TempName, 0) != 0;
  if (!tempStays && !r.KeepRecord) ReleasePendingRecord(r.Record);
  Finish(r);
  return 0;
}

// The ready replacement's file takes the new content: the last check, then the rename,
// or the rewrite in place where the folder may not replace it. The folder is not synced.
static uint16_t ReplaceReady(Replacement& r) {
  struct stat now;
  if (fstatat(r.FolderFd, r.TargetName, &now, AT_SYMLINK_NOFOLLOW) == 0 && !UnchangedFile(r.Old, now))
    return RefuseChanged(r);
  SetPhase(r, Phase::kRenaming);
  if (renameat(r.FolderFd, r.TempName, r.FolderFd, r.TargetName) == 0) return 0;
  if (errno == EXDEV || errno == EBUSY || errno == EPERM) {
    SetPhase(r, Phase::kWritingTemp);  // a bind-mounted file, or one the folder may not replace
    return RewriteInPlace(r);
  }
  return DosErrorFromErrno(errno);
}

uint16_t FinishReplacement(int index) {
  Replacement& r = Replacements[index];
  if (PhaseOf(r) == Phase::kAbandoned) {
    Finish(r);
    return kAccessDenied;
  }
  if (r.Failure != 0) {
    uint16_t e = r.Failure;
    AbandonReplacement(index);
    return e;
  }
  bool ownerKept = !r.Exists || KeepOwner(r);
  rewrite::Way way = rewrite::ChooseWay(r.Exists, r.Exists ? static_cast<uint32_t>(r.Old.st_nlink) : 0, ownerKept,
                                        group.Open);
  rewrite::FinishCalls calls{
      &index,
      [](void* self, bool queued) {
        Replacement& r = Replacements[*static_cast<int*>(self)];
        return (queued || fsync(r.TempFd) == 0) && fchmod(r.TempFd, NewFileMode(r)) == 0;
      },
      // Durable before the old file is replaced (in a group, by the group's sync).
      [](void* self, bool queued) {
        Replacement& r = Replacements[*static_cast<int*>(self)];
        DeferHistorySync = queued;
        HistoryBeforeReplacing(r.FolderFd, r.TargetName, r.Old, r.TempFd);
        DeferHistorySync = false;
      },
      [](void* self) {
        Replacement& r = Replacements[*static_cast<int*>(self)];
        struct stat now;
        return fstatat(r.FolderFd, r.TargetName, &now, AT_SYMLINK_NOFOLLOW) != 0 || UnchangedFile(r.Old, now);
      },
      [](void* self) -> uint16_t {
        int index = *static_cast<int*>(self);
        group.Id[index] = ++lastId;
        group.History[index] = HoldHistory();
        group.Ready[group.Count++] = index;
        queuedId = lastId;
        SetPhase(Replacements[index], Phase::kReady);
        return 0;
      },
      [](void* self) -> uint16_t {
        Replacement& r = Replacements[*static_cast<int*>(self)];
        SetPhase(r, Phase::kRenaming);
        if (RenameNoReplace(r.FolderFd, r.TempName, r.TargetName) != 0)
          return errno == EEXIST ? kAccessDenied : DosErrorFromErrno(errno);
        SyncFolderAfterRename(r);
        return 0;
      },
      [](void* self) {
        Replacement& r = Replacements[*static_cast<int*>(self)];
        uint16_t error = ReplaceReady(r);
        if (error == 0 && PhaseOf(r) == Phase::kRenaming) SyncFolderAfterRename(r);  // done: a failing sync cannot undo it
        return error;
      },
      [](void* self) { return RewriteInPlace(Replacements[*static_cast<int*>(self)]); },
      [](void* self, bool replaced) {
        Replacement& r = Replacements[*static_cast<int*>(self)];
        HistoryAfterReplacing(replaced, r.FolderFd, r.TargetName);
      },
      [](void*) { return DosErrorFromErrno(errno); },
      [](void* self) { return RefuseChanged(Replacements[*static_cast<int*>(self)]); },
  };
  uint16_t error = rewrite::FinishSteps(calls, r.Exists, way);
  if (way == rewrite::Way::kQueue && error == 0) return 0;
  return Conclude(index, error);
}

// The history entries of ready replacements that an abandon undid (it runs in a signal
// handler, so it leaves them): their conversions never happened.
static void DropAbandonedHistory() {
  for (int i = 0; i < kMaxReplacements; ++i) {
    if (!group.History[i] || PhaseOf(Replacements[i]) == Phase::kReady) continue;
    ResumeHistory(group.History[i]);
    group.History[i] = nullptr;
    HistoryAfterReplacing(false, -1, "");
  }
}

void BeginReplacementGroup(GroupReport report) {
  if (group.Open) CommitReplacementGroup();
  DropAbandonedHistory();
  group.Open = true;
  KeepFreedRecords(true);
  group.Report = std::move(report);
  group.Count = 0;
  // Each ready file holds its folder, its temporary file and its record open.
  struct rlimit limit;
  group.Cap = kGroupMax;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    rlim_t room = limit.rlim_cur > 64 ? (limit.rlim_cur - 64) / 3 : 1;
    if (room < static_cast<rlim_t>(group.Cap)) group.Cap = room > 0 ? static_cast<int>(room) : 1;
  }
}

void CommitReplacementGroup() {
  DropAbandonedHistory();
  int count = group.Count;
  if (count == 0) return;
  uint16_t outcome[kGroupMax] = {};
  rewrite::RefusalCause cause[kGroupMax] = {};
  // Every temporary file and history entry durable, with one sync per file system.
  dev_t synced[kGroupMax + 2];
  int syncError[kGroupMax + 2];
  int filesystems = 0;
  auto syncFileSystem = [&](int fd) {
    struct stat st;
    if (fd < 0) return 0;
    if (fstat(fd, &st) != 0) return errno;
    for (int i = 0; i < filesystems; ++i)
      if (synced[i] == st.st_dev) return syncError[i];
    synced[filesystems] = st.st_dev;
    syncError[filesystems] = syncfs(fd) == 0 ? 0 : errno;
    return syncError[filesystems++];
  };
  for (int i = 0; i < count; ++i)
    if (int e = syncFileSystem(Replacements[group.Ready[i]].FolderFd)) outcome[i] = DosErrorFromErrno(e);
  // Entries and records in a state folder elsewhere must be durable before a rename too.
  syncFileSystem(HistoryFolderInUse());
  syncFileSystem(PendingFolder(false));
  rewrite::RefusalCause before = LastRefusal();
  for (int i = 0; i < count; ++i) {
    if (outcome[i] != 0) continue;
    ClearRefusal();
    outcome[i] = ReplaceReady(Replacements[group.Ready[i]]);
    cause[i] = LastRefusal();
  }
  SetRefusal(before);
  // Each folder whose names changed synced once.
  struct stat folders[kGroupMax];
  for (int i = 0; i < count; ++i) {
    const Replacement& r = Replacements[group.Ready[i]];
    if (outcome[i] != 0 || PhaseOf(r) != Phase::kRenaming) continue;
    bool first = true;
    if (fstat(r.FolderFd, &folders[i]) != 0) {
      folders[i] = {};  // matches no folder
    } else {
      for (int j = 0; j < i && first; ++j)
        first = !(outcome[j] == 0 && PhaseOf(Replacements[group.Ready[j]]) == Phase::kRenaming &&
                  folders[j].st_dev == folders[i].st_dev && folders[j].st_ino == folders[i].st_ino);
    }
    if (first) SyncFolderAfterRename(r);
  }
  group.Count = 0;
  for (int i = 0; i < count; ++i) {
    int index = group.Ready[i];
    Replacement& r = Replacements[index];
    ResumeHistory(group.History[index]);
    group.History[index] = nullptr;
    DeferHistorySync = outcome[i] == 0 && PhaseOf(r) == Phase::kRenaming;  // the entry already names the file as renamed
    HistoryAfterReplacing(outcome[i] == 0, r.FolderFd, r.TargetName);
    DeferHistorySync = false;
    uint32_t id = group.Id[index];
    uint16_t e = Conclude(index, outcome[i]);
    if (group.Report) group.Report(id, e, e == 0 ? rewrite::RefusalCause::kNone : cause[i]);
  }
}

void EndReplacementGroup() {
  CommitReplacementGroup();
  DropAbandonedHistory();
  KeepFreedRecords(false);
  group.Open = false;
  group.Report = nullptr;
}

uint32_t TakeQueuedReplacement() {
  uint32_t id = queuedId;
  queuedId = 0;
  return id;
}

int ReadyReplacements() { return group.Count; }

void AbandonReplacement(int index) {
  Replacement& r = Replacements[index];
  Undo(r);
  Finish(r);
}

void AbandonAllReplacements() {
  for (int i = 0; i < kMaxReplacements; ++i) {
    Replacement& r = Replacements[i];
    if (PhaseOf(r) == Phase::kNone || PhaseOf(r) == Phase::kAbandoned) continue;
    bool ready = PhaseOf(r) == Phase::kReady;
    Undo(r);
    // The slot stays taken while a handle may still name it; a ready one has none.
    if (ready) {
      CloseFds(r);
      SetPhase(r, Phase::kNone);
    } else {
      SetPhase(r, Phase::kAbandoned);
    }
  }
  group.Count = 0;  // its held history entries are left to the program's end
}

void AbandonUnqueuedReplacements() {
  for (Replacement& r : Replacements) {
    if (PhaseOf(r) == Phase::kNone || PhaseOf(r) == Phase::kAbandoned || PhaseOf(r) == Phase::kReady) continue;
    Undo(r);
    SetPhase(r, Phase::kAbandoned);
  }
}

void NoteWriteFailure(int index, uint16_t error) {
  if (Replacements[index].Failure == 0) Replacements[index].Failure = error;
}

}  // namespace folder
