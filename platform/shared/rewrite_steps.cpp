#include "platform/shared/rewrite_steps.h"

namespace rewrite {

UndoSteps UndoIn(Phase phase) {
  switch (phase) {
    case Phase::kInPlace:
      return {true, false, false, true};
    case Phase::kWritingJournal:
      return {false, true, false, true};
    case Phase::kFinishing:
      return {false, false, true, true};
    case Phase::kWritingTemp:
    case Phase::kReady:
    case Phase::kRenaming:  // one call: the temporary file's name is gone or still its own
    case Phase::kRolledBack:
      return {false, false, false, true};
    case Phase::kNone:
    case Phase::kAbandoned:
      break;
  }
  return {false, false, false, false};
}

Way ChooseWay(bool exists, uint32_t links, bool ownerKept, bool inGroup) {
  if (!exists) return Way::kCreate;
  // A rename would split a hard-linked file, or give it the copy's owner.
  if (links != 1 || !ownerKept) return Way::kInPlace;
  return inGroup ? Way::kQueue : Way::kRename;
}

uint16_t FinishSteps(const FinishCalls& c, bool exists, Way way) {
  void* self = c.Self;
  bool queued = way == Way::kQueue;
  if (!c.SyncTemp(self, queued)) return c.LastError(self);
  if (exists) c.HistoryBefore(self, queued);
  uint16_t e = 0;
  if (exists && !c.Unchanged(self)) {
    e = c.RefuseChanged(self);
  } else {
    switch (way) {
      case Way::kQueue:
        return c.Queue(self);
      case Way::kCreate:
        e = c.Create(self);
        break;
      case Way::kRename:
        e = c.Rename(self);
        break;
      case Way::kInPlace:
        e = c.InPlace(self);
        break;
    }
  }
  if (exists) c.HistoryAfter(self, e == 0);
  return e;
}

uint16_t RewriteInPlace(const InPlaceCalls& c) {
  void* self = c.Self;
  c.Enter(self, Phase::kWritingJournal);
  uint16_t e = c.WriteJournal(self);
  // The record must outlast a crash too, or no start would know where the journal is.
  if (e == 0 && !c.SyncRecord(self)) {
    e = c.LastError(self);
    c.DropJournal(self);
  }
  // Once more right before the first write: a writer that held the file open already,
  // or a file renamed over its name, is not kept out otherwise.
  if (e == 0 && !c.StillTheFileRead(self)) {
    c.DropJournal(self);
    e = c.RefuseChanged(self);
  }
  if (e != 0) {
    c.Enter(self, Phase::kRolledBack);
    return e;
  }
  c.Enter(self, Phase::kInPlace);
  if (!c.CopyOver(self)) {
    e = c.LastError(self);
    c.PutOldBack(self);  // a journal that could not be played back stays for the next start
    c.Enter(self, Phase::kRolledBack);
    return e;
  }
  // A file renamed over its name meanwhile holds another program's bytes under the
  // name: the converted bytes went to the file it replaced, which gets its old bytes back.
  if (!c.StillUnderItsName(self)) {
    c.PutOldBack(self);
    c.Enter(self, Phase::kRolledBack);
    return c.RefuseChanged(self);
  }
  // A journal that stayed would put the old bytes back at the next start: it goes, or is
  // marked done (then it has nothing to play back), or the rewrite is undone.
  bool marked = false;
  if (!c.RemoveJournal(self)) {
    if (!c.MarkJournalDone(self)) {
      e = c.LastError(self);
      c.PutOldBack(self);
      c.Enter(self, Phase::kRolledBack);
      return e;
    }
    marked = true;
  }
  c.Enter(self, Phase::kFinishing);
  c.Finished(self, marked);
  return 0;
}

}  // namespace rewrite
