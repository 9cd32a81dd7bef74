/*
 * Keeps a file's old bytes recoverable while it is overwritten in place. WriteJournal copies
 * header, old bytes, new bytes and a checksum into a work file, syncs it and then renames it to a
 * name built from the target's inode; MarkJournalDone stamps it as finished. For a journal left
 * behind, both PlayBackJournal functions go through PlayBack, which locks it, checks it, compares
 * the target with it and lets DecideRecovery choose between removing, keeping, blocking and
 * restoring. The static buffers are shared by these steps, so two threads must not run them at
 * once.
 */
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
#include "platform/host/folder/file_io.h"
#include "platform/host/folder/dry_run.h"
#include "platform/host/folder/pending_rewrites.h"
#include "platform/host/folder/user_notes.h"
#include "platform/shared/rewrite_journal.h"

namespace folder {

namespace {

using rewrite::Checksum;
using rewrite::HeadReading;
using rewrite::JournalHead;
using rewrite::kChecksumStart;
using rewrite::kJournalFixedHeader;

// The three piece buffers hold the same stretch of the file, of its old bytes and of its new
// bytes, so that they can be compared side by side.
constexpr size_t kPiece = 16 * 1024;
char copyBuffer[64 * 1024];
char fileBytes[kPiece], oldBytes[kPiece], newBytes[kPiece];

// Copies length bytes of from (at 0) to the end of to, adding them to the checksum.
bool CopyInto(int to, int from, uint64_t length, uint64_t& sum) {
  // Reads go by offset and leave from's own position alone, while writes continue at to's
  // position. With 150000 bytes the pieces are 65536, 65536 and 18928.
  for (uint64_t at = 0; at < length;) {
    size_t n = length - at < sizeof copyBuffer ? static_cast<size_t>(length - at) : sizeof copyBuffer;
    if (!PreadAll(from, copyBuffer, n, static_cast<off_t>(at)) || !WriteAll(to, copyBuffer, n)) return false;
    sum = Checksum(sum, copyBuffer, n);
    at += n;
  }
  return true;
}

// The journal's header, and whether its checksum matches; false when it cannot be read.
bool ReadJournal(int fd, off_t size, JournalHead& h, HeadReading& head, bool& checksumMatches) {
  char start[kJournalFixedHeader + rewrite::kJournalNameMax];
  // A file shorter than the largest header is read as far as it goes, and ParseJournalHead judges
  // what is there.
  size_t want = static_cast<uint64_t>(size) < sizeof start ? static_cast<size_t>(size) : sizeof start;
  checksumMatches = false;
  if (!PreadAll(fd, start, want, 0)) return false;
  head = rewrite::ParseJournalHead(start, want, static_cast<uint64_t>(size), h);
  // True here means that the reading worked, not that the journal is good: checksumMatches is
  // still false and head tells the caller why.
  if (head != HeadReading::kOurs) return true;
  // The sum runs over everything before SumAt in file order, as WriteJournal built it. The pieces
  // are cut differently there, so Checksum must give the same result wherever the cuts fall.
  uint64_t sum = kChecksumStart;
  for (uint64_t at = 0; at < h.SumAt();) {
    size_t n = h.SumAt() - at < sizeof copyBuffer ? static_cast<size_t>(h.SumAt() - at) : sizeof copyBuffer;
    if (!PreadAll(fd, copyBuffer, n, static_cast<off_t>(at))) return false;
    sum = Checksum(sum, copyBuffer, n);
    at += n;
  }
  uint64_t stored = 0;
  if (!PreadAll(fd, reinterpret_cast<char*>(&stored), 8, static_cast<off_t>(h.SumAt()))) return false;
  checksumMatches = stored == sum;
  return true;
}

// Unreadable is kept apart from changed: a failed read says nothing about whose bytes the file
// holds, and PlayBack turns it into Readable = false.
enum Match { kLeftByIt, kChangedSince, kMatchUnreadable };

// Whether the file holds what the rewrite, or the putting back of its old bytes, could
// have left (rewrite_journal.h). Another program's bytes are not.
Match LeftByTheRewrite(int journalFd, const JournalHead& h, int target, uint64_t size) {
  if (!rewrite::LengthLeftByRewrite(h, size)) return kChangedSince;
  for (uint64_t at = 0; at < size;) {
    size_t n = size - at < kPiece ? static_cast<size_t>(size - at) : kPiece;
    if (!PreadAll(target, fileBytes, n, static_cast<off_t>(at))) return kMatchUnreadable;
    // How much of this piece the old and the new contents reach. With OldLength 20000, NewLength
    // 10000 and size 20000, the first piece has oldN 16384 and newN 10000; the second, at 16384,
    // has n 3616, oldN 3616 and newN 0.
    size_t oldN = at >= h.OldLength ? 0 : h.OldLength - at < n ? static_cast<size_t>(h.OldLength - at) : n;
    size_t newN = at >= h.NewLength ? 0 : h.NewLength - at < n ? static_cast<size_t>(h.NewLength - at) : n;
    if (oldN && !PreadAll(journalFd, oldBytes, oldN, static_cast<off_t>(h.OldAt() + at))) return kMatchUnreadable;
    if (newN && !PreadAll(journalFd, newBytes, newN, static_cast<off_t>(h.NewAt() + at))) return kMatchUnreadable;
    if (!rewrite::PieceLeftByRewrite(fileBytes, n, oldBytes, oldN, newBytes, newN)) return kChangedSince;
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

// kGone: no journal is left under the name. kKept: one stays, but the file may still be used.
// kBlocking: the file must be left alone in this run.
enum Outcome { kGone, kKept, kBlocking };

// expectedInode: the journal's inode as its record gives it; 0 when no record names it.
Outcome PlayBack(int folderFd, const char* journalName, uint64_t expectedInode) {
  // An empty name stands for no journal; WriteJournal leaves one behind when it fails.
  if (journalName[0] == '\0') return kGone;
  // O_NOFOLLOW makes a symbolic link under this name fail to open, which ends as kBlocking with a
  // note.
  int fd = openat(folderFd, journalName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return kGone;
    NoteKept(folderFd, journalName, "the journal of an interrupted rewrite cannot be opened now");
    return kBlocking;
  }
  struct stat js, named;
  // The lock is held until fd is closed at the end, so two runs cannot restore from the same
  // journal at once.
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
  // This has to come after the lock is taken: before that, another run could still remove the
  // journal between the check and its use.
  if (js.st_nlink == 0 || fstatat(folderFd, journalName, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_ino != js.st_ino || named.st_dev != js.st_dev) {
    close(fd);  // another run played it back while this one waited for it
    return kGone;
  }
  JournalHead h;
  rewrite::JournalFacts facts = {};
  facts.UsersOwn = true;  // checked above, with its own note
  facts.Readable = ReadJournal(fd, js.st_size, h, facts.Head, facts.ChecksumMatches);
  char file[400] = "";
  int target = -1;
  // The name in the header is used to open a file for writing, so it counts for nothing until the
  // checksum has matched.
  if (facts.Readable && facts.Head == HeadReading::kOurs && facts.ChecksumMatches) {
    DescribePath(folderFd, h.Name, file, sizeof file);
    target = openat(folderFd, h.Name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat ts;
    // Any error but ENOENT, such as a denied permission, counts as a file that is there but cannot
    // be judged now. A missing file leaves Readable true, so that it is decided as gone.
    facts.FileThere = target >= 0 || errno != ENOENT;
    if (target < 0 || fstat(target, &ts) != 0) {
      facts.Readable = !facts.FileThere;  // there, but it cannot be opened now
    } else {
      // Device and inode tell the file that was being rewritten from a later one under the same
      // name; the contents of another file are not compared at all.
      facts.SameFile = S_ISREG(ts.st_mode) && ts.st_dev == h.Device && ts.st_ino == h.Inode;
      Match m = facts.SameFile ? LeftByTheRewrite(fd, h, target, static_cast<uint64_t>(ts.st_size)) : kChangedSince;
      facts.Readable = m != kMatchUnreadable;
      facts.LeftByRewrite = m == kLeftByIt;
    }
  }
  // Blocking unless a case below settles otherwise, so a failed or skipped restore keeps the file
  // out of use.
  Outcome outcome = kBlocking;
  char why[1000];
  why[0] = '\0';
  switch (rewrite::DecideRecovery(facts)) {
    case rewrite::Recovery::kRemove:
      // For now this is an intention: the journal is removed after the switch, and the outcome
      // falls back to kBlocking if that fails.
      outcome = kGone;
      if (WritesNothing) std::snprintf(why, sizeof why, "dry run: a real start would remove this finished journal");
      break;
    case rewrite::Recovery::kKeep:
      outcome = kKept;
      if (facts.Head != HeadReading::kOurs) break;  // a file of the user's under a name like ours
      if (!facts.FileThere)
        std::snprintf(why, sizeof why, "%s is gone; this journal holds its bytes from before an interrupted rewrite",
                      file);
      else if (!facts.SameFile)
        std::snprintf(why, sizeof why, "%s was replaced since an interrupted rewrite; this journal holds its old bytes",
                      file);
      else
        std::snprintf(why, sizeof why,
                      "%s was changed by another program since an interrupted rewrite; it stays as it is, and this "
                      "journal holds its bytes from before that rewrite",
                      file);
      break;
    case rewrite::Recovery::kKeepAndBlock:
      if (!facts.Readable && file[0])
        std::snprintf(why, sizeof why, "%s cannot be written back now; this journal holds its old bytes", file);
      else if (!facts.Readable)
        std::snprintf(why, sizeof why, "the journal of an interrupted rewrite cannot be read now");
      else
        std::snprintf(why, sizeof why,
                      "a damaged journal of an interrupted rewrite (it may hold a file's only old bytes)");
      break;
    case rewrite::Recovery::kPlayBack:
      if (WritesNothing) {
        // RestoreFromJournal has synced the target by the time it returns true, so the journal is
        // removed after the old bytes are on disk. A crash before that leaves the journal to be
        // played back again.
        std::snprintf(why, sizeof why,
                      "dry run: a real start would put the bytes of %s back from before an interrupted rewrite", file);
      } else if (RestoreFromJournal(fd, static_cast<off_t>(h.OldAt()), h.OldLength, target, copyBuffer,
                                    sizeof copyBuffer)) {
        outcome = kGone;
      } else {
        std::snprintf(why, sizeof why, "%s cannot be written back now; this journal holds its old bytes", file);
      }
      break;
  }
  if (target >= 0) close(target);
  if (WritesNothing) {
    if (outcome == kGone) outcome = kBlocking;  // not removed: its file is not used in this run
  } else if (outcome == kGone && unlinkat(folderFd, journalName, 0) == 0) {
    // Makes the removal last, so that a crash does not bring the journal back.
    fsync(folderFd);
  } else if (outcome == kGone) {
    outcome = kBlocking;
  }
  if (why[0]) NoteKept(folderFd, journalName, why);
  // Closing gives up the lock, hence after the unlink: a run that opened the journal earlier then
  // finds its name gone and returns kGone.
  close(fd);
  return outcome;
}

}  // namespace

// Built from the inode alone, so a file's journal can be found without a record, and a second one
// for the same file collides with the first. Inode 4660 gives ".nameconv-1234.jnl".
void MakeJournalName(ino_t inode, char (&name)[kLeftoverNameMax]) {
  std::snprintf(name, sizeof name, ".nameconv-%llx.jnl", static_cast<unsigned long long>(inode));
}

// Swaps the last four characters for the new ending: "abc.tmp" becomes "abc.jtmp". A name of four
// characters or fewer is kept whole.
void MakeJournalWorkName(const char* tempName, char (&name)[kLeftoverNameMax]) {
  size_t n = std::strlen(tempName);
  if (n > 4) n -= 4;  // ".tmp"
  std::snprintf(name, sizeof name, "%.*s.jtmp", static_cast<int>(n), tempName);
}

// Must succeed before the first byte of the target is overwritten, with TempFd already holding the
// whole new content. Returns 0 with JournalFd open and locked, or a DOS error with no journal of
// its own left in r.
uint16_t WriteJournal(Replacement& r) {
  struct stat target, fresh;
  if (fstat(r.TargetFd, &target) != 0 || fstat(r.TempFd, &fresh) != 0) return DosErrorFromErrno(errno);
  // Its lock is held until the end: no other run plays back a live journal.
  int fd = CreateRunFile(r.FolderFd, r.JournalWorkName, r.Record, kPendingJournal);
  if (fd < 0) return DosErrorFromErrno(errno);
  r.JournalFd = fd;

  char header[kJournalFixedHeader + rewrite::kJournalNameMax];
  JournalHead head;
  head.Device = target.st_dev;
  head.Inode = target.st_ino;
  head.OldLength = static_cast<uint64_t>(target.st_size);
  head.NewLength = static_cast<uint64_t>(fresh.st_size);
  head.NameLength = static_cast<uint32_t>(std::strlen(r.TargetName));
  std::memcpy(head.Name, r.TargetName, head.NameLength + 1);
  size_t headerLength = rewrite::EncodeJournalHead(head, header);
  uint64_t oldLength = head.OldLength, newLength = head.NewLength;

  // The sum is carried from the header through the old and then the new bytes, and is itself
  // written last, outside what it covers.
  uint64_t sum = Checksum(kChecksumStart, header, headerLength);
  bool ok = WriteAll(fd, header, headerLength) && CopyInto(fd, r.TargetFd, oldLength, sum) &&
            CopyInto(fd, r.TempFd, newLength, sum);
  // Synced while still under the work name, so the final name does not appear on a journal whose
  // bytes could be lost in a crash.
  ok = ok && WriteAll(fd, reinterpret_cast<const char*>(&sum), 8) && fsync(fd) == 0;
  if (ok) {
    // The final name first: a signal that ends the rename removes what it made.
    char finalName[kLeftoverNameMax];
    MakeJournalName(target.st_ino, finalName);
    // A signal handler runs in the middle of this thread's code, so the compiler must not move the
    // copy of the name past the rename. These fences order memory for that case and not between
    // threads.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(r.JournalName, finalName, sizeof finalName);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ok = RenameNoReplace(r.FolderFd, r.JournalWorkName, finalName) == 0;
    // Until the folder is synced the journal's name may not outlast a crash, and then
    // nothing could undo a half-done overwrite.
    if (ok && fsync(r.FolderFd) != 0) {
      // The unlink may change errno, and the failure branch below still needs the error of the
      // sync.
      int error = errno;
      unlinkat(r.FolderFd, finalName, 0);
      errno = error;
      ok = false;
    }
  }
  if (!ok) {
    // A journal of this file under its name already: one kept from an interrupted rewrite.
    uint16_t e = errno == EEXIST ? RefuseRewrite(r.FolderFd, r.TargetName, rewrite::RefusalCause::kJournalKept)
                                 : DosErrorFromErrno(errno);
    // The error code is worked out before this point because these calls may change errno. After a
    // failed folder sync the work name has already been renamed away and nothing is found here.
    unlinkat(r.FolderFd, r.JournalWorkName, 0);
    close(fd);
    r.JournalFd = -1;
    // After EEXIST this name belongs to an older journal, which must not pass for one that this
    // rewrite made.
    r.JournalName[0] = '\0';
    return e;
  }
  // Where the old bytes begin and how many there are, as RestoreFromJournal takes them.
  r.JournalData = static_cast<off_t>(headerLength);
  r.JournalLength = oldLength;
  r.NewLength = newLength;
  return 0;
}

bool RestoreFromJournal(int journalFd, off_t data, uint64_t length, int targetFd, char* buffer,
                        size_t bufferSize) {
  // Works by offsets and leaves the journal unchanged, so it can be run again from the start after
  // a failure, which may leave the target partly restored.
  for (uint64_t at = 0; at < length;) {
    size_t n = length - at < bufferSize ? static_cast<size_t>(length - at) : bufferSize;
    ssize_t got = pread(journalFd, buffer, n, data + static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // Zero means that the journal ends before length bytes were read; going on would loop forever.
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
  // The cut comes after the bytes are back. With 100 old bytes in a target grown to 150, bytes 0
  // to 99 are rewritten and the rest dropped; with length 0 the loop is skipped and the file is
  // emptied.
  if (static_cast<uint64_t>(st.st_size) != length && ftruncate(targetFd, static_cast<off_t>(length)) != 0) return false;
  return fsync(targetFd) == 0;
}

// Overwrites the first 8 bytes in place and syncs them, so the mark holds even if the journal's
// removal is lost in a crash. The stored checksum is not brought up to date.
bool MarkJournalDone(int journalFd) {
  return pwrite(journalFd, rewrite::kJournalDoneMagic, 8, 0) == 8 && fsync(journalFd) == 0;
}

// True when no journal is left under the name; a kept one gives false just as a blocking one does.
bool PlayBackJournal(int folderFd, const char* journalName, uint64_t expectedInode) {
  return PlayBack(folderFd, journalName, expectedInode) == kGone;
}

// Answers whether the file with this inode may be used, so unlike PlayBackJournal it accepts a
// kept journal. No record names the journal here, hence the 0. A failed look other than ENOENT
// counts as no.
bool PlayBackJournalOf(int folderFd, ino_t inode) {
  char name[kLeftoverNameMax];
  MakeJournalName(inode, name);
  struct stat st;
  if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return PlayBack(folderFd, name, 0) != kBlocking;
}

}  // namespace folder
