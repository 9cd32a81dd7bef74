// The record of rewrites under way, kept in the user's state folder
// ($XDG_STATE_HOME/nameconv/pending, or ~/.local/state/nameconv/pending): one record per
// replacement names its folder and the files it may leave there (temporary file,
// journal being written, journal). It is what proves those files the program's own,
// and it lets every start finish what an ended run left, wherever the files are.
#pragma once
#include <sys/types.h>

#include "platform/host/folder/leftovers.h"

namespace folder {

struct PendingRecord {
  int Fd;                           // held open and locked while the run lives; -1 for none
  char Name[kLeftoverNameMax];      // in the pending folder
};

// The pending folder, opened once (state_folder.h); made when missing only when make
// is true, for a record about to be written. -1 when there is none or it is not trusted.
int PendingFolder(bool make);

// Why the state folder is not used, when one is there but is not trusted, is full or
// cannot be written; else "".
const char* StateFolderProblem();

// A record could not be written (errno error): when that is the state folder's disk
// being full or the folder not writable, it is kept as the problem and true (the run
// goes on without a record); false for any other error.
bool NoteStateFolderFailure(int error);

// The problem kept is that the state folder's disk is full.
bool StateFolderIsFull();

// Looks for the pending folder anew (the environment may name another one now).
void ForgetPendingFolder();

// Makes the record of a replacement in folderFd, before any of its files exists: a
// freed one of this run written over (below), else new (O_EXCL) under the name of the
// temporary file, written whole and locked. False with errno when it exists already or
// cannot be written; with no pending folder at all it is true and record.Fd is -1.
bool WritePendingRecord(int folderFd, const char* tempName, const char* journalWorkName,
                        const char* journalName, PendingRecord& record);

// Adds to the record the identity of a file the run has just made (open as fd), so that
// a later start removes or plays back that file only. False with errno.
enum PendingFile { kPendingTemp, kPendingJournal };
bool NotePendingFile(const PendingRecord& record, PendingFile which, int fd);

// Makes the record durable (before a file is overwritten in place); true without one.
bool SyncPendingRecord(const PendingRecord& record);

// Async-signal-safe: removes the record and closes it.
void DropPendingRecord(PendingRecord& record);

// The end of a record whose files are all gone: while freed records are kept, it is
// marked free (a start removes it) and kept locked, for the next WritePendingRecord to
// write over; else it is dropped.
void ReleasePendingRecord(PendingRecord& record);

// Keeps freed records from now on, for a batch of many files; false drops those kept.
void KeepFreedRecords(bool keep);

// Every record whose run has ended: its journal played back when the file provably holds
// what that run left, its other files removed, and the record with them once they are
// all gone. Whatever is kept is said in a note to the user.
void FinishPendingRewrites();

}  // namespace folder
