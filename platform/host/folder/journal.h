// The journal of a rewrite in place: the old bytes of a file and the new ones, saved
// beside it before it is overwritten, so that an interrupted rewrite can be undone, and
// only over what that rewrite left.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/host/folder/leftovers.h"
#include "platform/host/folder/replacement.h"

namespace folder {

// ".nameconv-<inode>.jnl": one journal per file, whichever name the file is reached by.
void MakeJournalName(ino_t inode, char (&name)[kLeftoverNameMax]);

// ".nameconv-<pid>-<n>.jtmp" for the temporary file ".nameconv-<pid>-<n>.tmp": the
// journal while it is being written.
void MakeJournalWorkName(const char* tempName, char (&name)[kLeftoverNameMax]);

// Saves the old bytes of r's file (TargetFd) and the new ones (TempFd) into a new
// journal in r's folder and makes it durable under its final name. Sets JournalFd,
// JournalName, JournalData, JournalLength and NewLength. 0, or the DOS error with no
// journal left and the file untouched.
uint16_t WriteJournal(Replacement& r);

// Writes length old bytes from the journal back over the file and cuts it there (the
// cut only when its size differs); durable when it returns true. Async-signal-safe:
// buffer is the caller's.
bool RestoreFromJournal(int journalFd, off_t data, uint64_t length, int targetFd, char* buffer,
                        size_t bufferSize);

// Marks a journal whose rewrite is complete, when it cannot be removed: it is then
// the program's own and has nothing to play back.
bool MarkJournalDone(int journalFd);

// Plays back a journal left by an ended run, in folderFd; true when it is gone
// afterwards (or there is none). It is played back only when its file holds what that
// rewrite could have left (each byte the old or the new one, at a length between
// theirs); a journal that is damaged or cannot be read, or whose file holds
// anything else, stays, and a note says so. A file that is not a journal of this
// program's is left alone. expectedInode: the journal's inode that its record gives (a
// file of that name that is not it stays); 0 when no record names it.
bool PlayBackJournal(int folderFd, const char* journalName, uint64_t expectedInode = 0);

// Plays back the journal of the file with this inode in folderFd, if one was left.
// False when a journal stays that may still have to be played over the file: its run
// goes on, or it cannot be read or played back now.
bool PlayBackJournalOf(int folderFd, ino_t inode);

}  // namespace folder
