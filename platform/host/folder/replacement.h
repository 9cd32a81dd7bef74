// A file being created: its new content goes to a temporary file beside it, which
// takes the file's place only when it is closed, so that the old file stays whole
// until then and an interrupted run leaves it as it was.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstdint>

#include "platform/host/folder/leftovers.h"
#include "platform/host/folder/pending_rewrites.h"

namespace folder {

enum ReplacementPhase : int {
  kNoReplacement = 0,
  kWritingTemp,     // only the temporary file exists
  kWritingJournal,  // the old bytes are being saved; the file is untouched
  kInPlace,         // the file is being overwritten; the journal holds its old bytes
  kRenaming,        // the temporary file is taking the file's place
  kFinishing,       // the file holds its new content; the journal is being removed
  kAbandoned,       // undone at the program's end; the handle is still open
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

constexpr int kMaxReplacements = 15;
extern Replacement Replacements[kMaxReplacements];

// Checks that the file (TargetName in folderFd, not a link) may be written and starts
// its replacement. 0 with index and the temporary file's descriptor, or the DOS error
// with nothing touched (5 for a read-only file or file system, even for root).
uint16_t BeginReplacement(int folderFd, const char* targetName, bool exists, uint16_t attribute,
                          int& index, int& tempFd);

// Makes the new content final: durable, with the old mode and owner, in the old file's
// place. On any failure the old file stays as it was. 0 or the DOS error.
uint16_t FinishReplacement(int index);

// Drops a replacement that is not finished; the old file stays as it was.
void AbandonReplacement(int index);

// Async-signal-safe: the same for every replacement still pending.
void AbandonAllReplacements();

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
