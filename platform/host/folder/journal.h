// The journal of a rewrite in place: the old bytes of a file, saved beside it before
// it is overwritten, so that an interrupted rewrite can be undone.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/host/folder/leftovers.h"
#include "platform/host/folder/replacement.h"

namespace folder {

// ".nameconv-<inode>.jnl": one journal per file, whichever name the file is reached by.
void MakeJournalName(ino_t inode, char (&name)[kLeftoverNameMax]);

// Saves the old bytes of r's file (TargetFd) into a new journal in r's folder and
// makes it durable under its final name. Sets JournalFd, JournalName, JournalData and
// JournalLength. 0, or the DOS error with no journal left and the file untouched.
uint16_t WriteJournal(Replacement& r);

// Writes length old bytes from the journal back over the file and cuts it there;
// durable when it returns true. Async-signal-safe: buffer is the caller's.
bool RestoreFromJournal(int journalFd, off_t data, uint64_t length, int targetFd, char* buffer,
                        size_t bufferSize);

// Plays back the journal of the file with this inode in folderFd, if one was left.
// False when a journal stays: its run goes on, or it cannot be played back now, and
// the file may then hold a mixture of old and new bytes.
bool PlayBackJournalOf(int folderFd, ino_t inode);

}  // namespace folder
