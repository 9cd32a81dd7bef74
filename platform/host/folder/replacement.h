// A file being created: its new content goes to a temporary file beside it, which
// takes the file's place only when it is closed, so that the old file stays whole
// until then and an interrupted run leaves it as it was.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <functional>

#include "platform/host/folder/leftovers.h"
#include "platform/host/folder/pending_rewrites.h"
#include "platform/shared/rewrite_refusal.h"

namespace folder {

// The steps of platform/shared/rewrite_journal.h, as this backend takes them. What an
// undo (a signal, the program's end, a failure) does in each is in Undo.
enum ReplacementPhase : int {
  kNoReplacement = 0,
  kWritingTemp,     // only the temporary file exists (its record names it)
  kWritingJournal,  // the old bytes are being saved; the file is untouched
  kInPlace,         // the file is being overwritten; the journal holds its old bytes
  kRenaming,        // the temporary file is taking the file's place (one call: done or not)
  kFinishing,       // the file holds its new content; the journal is being removed
  kRolledBack,      // a step failed and the file is as it was; the temporary file remains
  kAbandoned,       // undone at the program's end; the handle is still open
  kReady,           // in a group: checked, mode and owner set, waiting for the group's sync and rename
};

struct Replacement {
  volatile sig_atomic_t Phase;
  int FolderFd;   // the folder of the file itself (links followed)
  int TempFd;
  int TargetFd;   // the file, open for the rewrite in place
  int JournalFd;
  char TempName[kLeftoverNameMax];
  char JournalName[kLeftoverNameMax];
  char JournalWorkName[kLeftoverNameMax];
  PendingRecord Record;
  bool KeepRecord;       // a journal stayed: its record is for the next start  // in the user's state folder, for as long as any of the files may exist
  char TargetName[256];
  bool Exists;           // there is an old file to replace
  struct stat Old;       // its stat when the replacement began
  mode_t NewMode;        // mode of a file that did not exist
  bool MakeReadOnly;     // attribute bit 0 asked for
  uint16_t Failure;      // a write fell short or failed: the replacement must not be made final
  off_t JournalData;     // where the old bytes begin in the journal
  uint64_t JournalLength;
  uint64_t NewLength;
};

// Ready replacements of a group wait in slots of their own, beside the open ones.
constexpr int kGroupMax = 64;
constexpr int kMaxReplacements = 15 + kGroupMax;
extern Replacement Replacements[kMaxReplacements];

// Checks that the file (TargetName in folderFd, not a link) may be written and starts
// its replacement. 0 with index and the temporary file's descriptor, or the DOS error
// with nothing touched (5 for a read-only file or file system, even for root).
uint16_t BeginReplacement(int folderFd, const char* targetName, bool exists, uint16_t attribute,
                          int& index, int& tempFd);

// Makes the new content final: durable, with the old mode and owner, in the old file's
// place. On any failure the old file stays as it was. 0 or the DOS error.
// In a group (below), an existing file that a rename would replace is only made ready:
// 0, and TakeQueuedReplacement gives its id; its outcome comes through the group's report.
uint16_t FinishReplacement(int index);

// A group commit, for a batch of files: the costly syncs are made once for all of them.
// While a group is open, FinishReplacement of an existing file that a rename replaces
// (one name, owner kept) does everything but the sync of the temporary file and the
// rename: mode and owner set, the history entry written (its sync deferred too), the
// check that no other program changed the file since it was read. A new file, a
// rewrite in place and a failure are finished at once, as outside a group.
// CommitReplacementGroup then makes each ready file final: one syncfs per file system
// (the files' and the state folder's), the last check and the rename of each file, one
// fsync per folder, the records dropped; report gets each id with its outcome (0 or the
// DOS error, and the refusal's cause, kNone when none) once that is final: a failure
// ends that file's conversion only (the old file kept, its temporary file and record
// gone). A kill at any moment leaves each file old or new, and what a group leaves is
// recorded as a single replacement's is, for the next start to remove.
// A full group (kGroupMax files, fewer when descriptors are scarce: each ready file holds
// three) is committed by the next BeginReplacement, before the new file is begun, so
// report may be called from within a later file's creation.
using GroupReport = std::function<void(uint32_t id, uint16_t outcome, rewrite::RefusalCause cause)>;
void BeginReplacementGroup(GroupReport report);
void CommitReplacementGroup();
// Commits what is ready and closes the group: replacements are finished one by one again.
void EndReplacementGroup();

// The id (1 and up, unique within the run) of the replacement that the last
// FinishReplacement made ready; 0 when it was finished at once (or none since). Reading
// it forgets it. FinishReplacement is reached through machine::CloseFile, whose 0 says
// only that the close went well: this is how a batch learns to hold the file's line.
uint32_t TakeQueuedReplacement();

// Replacements waiting in the group now.
int ReadyReplacements();

// Drops a replacement that is not finished; the old file stays as it was.
void AbandonReplacement(int index);

// Async-signal-safe: the same for every replacement still pending, ready ones of a group
// too (their report is never made: none of them was converted).
void AbandonAllReplacements();

// The same for the replacements still being written only: a group's ready ones stay.
void AbandonUnqueuedReplacements();

// A write to the temporary file fell short or failed: closing must not make it final.
void NoteWriteFailure(int index, uint16_t error);

// Umask of the process, for files that did not exist before; set by StartFolder.
extern mode_t CreationMask;

// ".nameconv-<pid>-<n>.tmp", unique within this run.
void MakeTempName(char (&name)[kLeftoverNameMax]);

// Creates a new file of the run (its temporary file or journal) in folderFd under name,
// locked for as long as it stays open, with its inode in the record. The descriptor, or
// -1 with errno (EEXIST when the name is taken).
int CreateRunFile(int folderFd, const char* name, const PendingRecord& record, PendingFile which);

}  // namespace folder
