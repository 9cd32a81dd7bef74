// The rewrite of an existing file, written once for the host and Windows backends: its
// phases, what each leaves on disk, what the next start does with it, and the order of
// the steps of a rewrite in place. Each backend supplies the system calls (InPlaceCalls
// below; the rest in its replacement.cpp) and keeps the files where its system wants
// them: the host a record in the state folder and its files beside the file, Windows its
// journal beside the file as "<name>.ncj" and its files delete-pending while open.
//
//   phase           on disk when a run stops in it                next start (or undo)
//   kWritingTemp    record, temporary file (its identity in the    removes temp, record
//                   record: host inode; Windows: delete-pending)
//   kReady          (a group) the same, mode and owner set,        removes temp, record
//                   history entry written, check made
//   kRenaming       the rename or replace is one call: the new     removes the record
//                   file under the name, or the old one and temp   (and temp, if still there)
//   kWritingJournal temp, journal work file (identity in the       removes them; the file
//                   record), the file untouched                    is as it was
//   kInPlace        temp, journal under its name, synced, record   plays the journal back
//                   synced; the file a mixture of old and new      when the file holds only
//                   bytes at each place                            what the rewrite left
//   kFinishing      temp, file new, journal being removed (or      removes journal, temp,
//                   marked done when it cannot be)                 record
//   kRolledBack     a step failed; the file as it was; temp left   removes temp, record
//
// Invariants: the record exists before any file it names; the journal is durable under
// its final name and the record synced before the first overwrite; a name alone never
// proves a file the program's own (an inode in the record, or a journal's checksum and
// its file's identity); a journal is played back only over bytes that each are the old
// or the new one at their place, at a length between the two, of the very file it names
// (DecideRecovery, rewrite_journal.h); another program's change since the file was read
// is never written over (checked when the rewrite begins, before the rename and right
// before the first write in place).
//
// Recovery has one entry per occasion: a start (every record whose run has ended), a
// listing (a journal beside the files listed) and an open (the journal of that file).
#pragma once
#include <cstdint>

namespace rewrite {

enum class Phase : uint8_t {
  kNone = 0,
  kWritingTemp,
  kReady,
  kRenaming,
  kWritingJournal,
  kInPlace,
  kFinishing,
  kRolledBack,
  kAbandoned,  // undone at the program's end; a handle may still name it
};

// What an undo does in each phase, in this order (async-signal-safe: a table).
struct UndoSteps {
  bool PlayBackJournal;    // the old bytes back from the journal, then the journal removed
  bool RemoveJournalWork;  // the journal being written, and the journal if it was named
  bool RemoveJournal;      // the journal of a rewrite that is complete
  bool RemoveTemp;         // the temporary file, and the record with the last of its files
};
UndoSteps UndoIn(Phase phase);

// How the new content takes the file's place.
enum class Way : uint8_t {
  kCreate,   // no file there: the temporary file is named, never over another file
  kRename,   // a file of one name whose owner the new copy has: renamed over it
  kQueue,    // the same in a group: made ready, renamed at the group's commit
  kInPlace,  // hard links, or an owner the copy cannot have: through a journal
};
Way ChooseWay(bool exists, uint32_t links, bool ownerKept, bool inGroup);

// The system calls of a replacement's end, each on the backend's own state (self).
struct FinishCalls {
  void* Self;
  bool (*SyncTemp)(void* self, bool queued);  // the new content whole, durable (queued: the group syncs it), its mode set
  void (*HistoryBefore)(void* self, bool queued);  // the bytes from before kept for an undo
  bool (*Unchanged)(void* self);              // no other program changed the file since it was read
  uint16_t (*Queue)(void* self);              // made ready for the group's commit
  uint16_t (*Create)(void* self);             // the temporary file named, never over a file
  uint16_t (*Rename)(void* self);             // renamed over the old file (or, where the system
                                              // refuses that for the file's place, rewritten in place)
  uint16_t (*InPlace)(void* self);            // RewriteInPlace with the backend's calls
  void (*HistoryAfter)(void* self, bool replaced);
  uint16_t (*LastError)(void* self);
  uint16_t (*RefuseChanged)(void* self);
};

// The end of a replacement, the way chosen: the new content durable, the history entry
// written, the last check that the file is as it was read (the closest one to the
// replace), then the replace. 0, or the DOS error with the old file as it was. A queued
// replacement's history waits for the group.
uint16_t FinishSteps(const FinishCalls& calls, bool exists, Way way);

// The system calls of a rewrite in place, each on the backend's own state (self). Each
// that can fail returns false with the error kept where LastError finds it.
struct InPlaceCalls {
  void* Self;
  void (*Enter)(void* self, Phase phase);
  uint16_t (*WriteJournal)(void* self);   // old and new bytes, durable under its name; 0 or the DOS error
  bool (*SyncRecord)(void* self);         // the record that finds the journal, durable
  bool (*StillTheFileRead)(void* self);   // the file unchanged, under its name
  void (*DropJournal)(void* self);        // before any write: the journal goes
  bool (*CopyOver)(void* self);           // the new bytes over the file, durable
  bool (*StillUnderItsName)(void* self);  // after the writes: no other file renamed over its name
  bool (*RemoveJournal)(void* self);
  bool (*MarkJournalDone)(void* self);    // when it cannot be removed: nothing left to play back
  void (*PutOldBack)(void* self);         // the undo of kInPlace: the journal kept when that fails
  void (*Finished)(void* self, bool journalMarked);  // the new content is final
  uint16_t (*LastError)(void* self);      // the DOS error of the call that failed last
  uint16_t (*RefuseChanged)(void* self);  // another program changed it: its DOS error
};

// The steps from an untouched file to its new content in place: the journal, the
// record synced, the last check, the overwrite, the journal gone. 0, or the DOS error
// with the file's old bytes (or, when even putting them back failed, a journal that the
// next start plays back).
uint16_t RewriteInPlace(const InPlaceCalls& calls);

}  // namespace rewrite
