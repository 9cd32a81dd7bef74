/*
 * Maps each refusal cause to a string literal, which the caller must not free.
 */
#include "platform/shared/rewrite_refusal.h"

namespace rewrite {

const char* RefusalWords(RefusalCause cause) {
  switch (cause) {
    case RefusalCause::kNone:
      return nullptr;
    case RefusalCause::kJournalKept:
      return "a journal of an interrupted rewrite is kept beside it; it is not converted until that journal goes";
    case RefusalCause::kChangedByAnotherProgram:
      return "another program changed it after it was read; it stays as that program left it";
    case RefusalCause::kNoStateFolder:
      return "it must be rewritten in place, and no state folder can keep the record of that";
    case RefusalCause::kFolderNotWritable:
      return "its folder cannot be written, and the new copy is made there";
    case RefusalCause::kStateFolderFull:
      return "the state folder's disk is full";
  }
  // Reached only by a value outside the enumerators, such as a cast 9: the caller gets null, as
  // for kNone, and must test for it before printing.
  return nullptr;
}

}  // namespace rewrite
