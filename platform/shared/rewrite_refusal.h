// Why a backend's folder refused to rewrite (or to open) a file, when the DOS error it
// gives (5, 32, 39) would name the wrong cause: each cause has its own value, which a
// batch line can show in its own words instead of the DOS error's.
#pragma once
#include <cstdint>

namespace rewrite {

enum class RefusalCause : uint8_t {
  kNone = 0,
  kJournalKept,             // a journal of an interrupted rewrite is kept beside the file
  kChangedByAnotherProgram, // another program changed or replaced it since it was read
  kNoStateFolder,           // a rewrite in place needs a record, and no state folder can keep one
  kFolderNotWritable,       // the file may be written, but its folder (for the new copy) may not
  kStateFolderFull,         // the state folder's disk is full (the file's disk may have room)
};

// The words for a batch line or a note: "a journal of an interrupted rewrite is kept
// beside it", ...; null for kNone.
const char* RefusalWords(RefusalCause cause);

}  // namespace rewrite
