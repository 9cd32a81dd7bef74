// The shared rewrite's decisions alone, over a disk in miniature: the way a file is
// replaced, what an undo does in each phase, and the steps of a rewrite in place with
// each of its calls failing in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shared/rewrite_steps.h"

namespace {

using rewrite::Phase;
using rewrite::Way;

// Drives the rewrite's decision functions with tables and with recording callbacks instead of real
// files. ChooseWay and UndoIn are compared directly with expected values. FinishSteps runs over an
// Ending, which lists the calls made, and RewriteInPlace over a Disk, which also keeps the state
// those calls would leave. Both get their state through the self pointer, and a row names the call
// that is to fail, so each test can compare the order of calls or the final state with the error
// returned.
TEST(RewriteSteps, AFileIsRenamedOverOnlyWhenItHasOneNameAndTheCopyItsOwner) {
  struct Case {
    bool exists;
    uint32_t links;
    bool ownerKept, inGroup;
    Way way;
  } cases[] = {
      {false, 0, true, false, Way::kCreate}, {false, 0, true, true, Way::kCreate},
      {true, 1, true, false, Way::kRename},  {true, 1, true, true, Way::kQueue},
      {true, 2, true, false, Way::kInPlace}, {true, 2, true, true, Way::kInPlace},
      {true, 1, false, false, Way::kInPlace}, {true, 1, false, true, Way::kInPlace},
  };
  for (const Case& c : cases) {
    // A rename puts a new file under one name, so a second hard link would go on showing the old
    // content, and an owner that could not be copied would be lost. Either case forces the
    // in-place way, even in a group; the group only turns a plain rename into a queued one.
    EXPECT_EQ(rewrite::ChooseWay(c.exists, c.links, c.ownerKept, c.inGroup), c.way)
        << c.exists << " " << c.links << " " << c.ownerKept << " " << c.inGroup;
  }
}

// The temp file goes in each phase except kNone and kAbandoned. The journal's treatment depends on
// how far it got: unfinished work is removed while it is being written, it is played back once the
// file itself is being overwritten, and it is simply removed when finishing, since the new content
// is then complete.
TEST(RewriteSteps, AnUndoPutsBackOrRemovesWhatItsPhaseLeftAndNothingElse) {
  struct Case {
    Phase phase;
    rewrite::UndoSteps undo;
  } cases[] = {
      {Phase::kNone, {false, false, false, false}},        {Phase::kAbandoned, {false, false, false, false}},
      {Phase::kWritingTemp, {false, false, false, true}},  {Phase::kReady, {false, false, false, true}},
      {Phase::kRenaming, {false, false, false, true}},     {Phase::kRolledBack, {false, false, false, true}},
      {Phase::kWritingJournal, {false, true, false, true}}, {Phase::kInPlace, {true, false, false, true}},
      {Phase::kFinishing, {false, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase));
    rewrite::UndoSteps u = rewrite::UndoIn(c.phase);
    EXPECT_EQ(u.PlayBackJournal, c.undo.PlayBackJournal);
    EXPECT_EQ(u.RemoveJournalWork, c.undo.RemoveJournalWork);
    EXPECT_EQ(u.RemoveJournal, c.undo.RemoveJournal);
    EXPECT_EQ(u.RemoveTemp, c.undo.RemoveTemp);
  }
}

// The calls of a replacement's end, in order, with one of them failing or the file
// changed since it was read.
struct Ending {
  std::vector<std::string> Calls;
  std::string FailAt;
  bool Changed = false;
};

// Notes the call; true when it is the one to fail.
bool Log(void* self, const char* call) {
  Ending& e = *static_cast<Ending*>(self);
  // Noted before the verdict, so a failing call still appears as the last attempt in the expected
  // lists.
  e.Calls.push_back(call);
  return e.FailAt == call;
}

// Runs FinishSteps once and returns the calls it made, with its result in error. A failing step
// yields 29 and a changed file 5, so a row can tell the two causes apart.
std::vector<std::string> Ends(bool exists, Way way, const std::string& failAt, bool changed, uint16_t& error) {
  Ending e;
  e.FailAt = failAt;
  e.Changed = changed;
  // Filled by position, in the member order of FinishCalls. The lambdas capture nothing because
  // they must convert to plain function pointers. SyncTemp and Unchanged return only a bool, so
  // their error codes come from the last two entries.
  rewrite::FinishCalls calls{
      &e,
      [](void* self, bool queued) { return !Log(self, queued ? "SyncTemp queued" : "SyncTemp"); },
      [](void* self, bool queued) { Log(self, queued ? "HistoryBefore queued" : "HistoryBefore"); },
      [](void* self) { return !Log(self, "Unchanged") && !static_cast<Ending*>(self)->Changed; },
      [](void* self) -> uint16_t { return Log(self, "Queue") ? 29 : 0; },
      [](void* self) -> uint16_t { return Log(self, "Create") ? 29 : 0; },
      [](void* self) -> uint16_t { return Log(self, "Rename") ? 29 : 0; },
      [](void* self) -> uint16_t { return Log(self, "InPlace") ? 29 : 0; },
      [](void* self, bool replaced) { Log(self, replaced ? "HistoryAfter replaced" : "HistoryAfter kept"); },
      [](void*) -> uint16_t { return 29; },
      [](void*) -> uint16_t { return 5; },
  };
  error = rewrite::FinishSteps(calls, exists, way);
  return e.Calls;
}

TEST(RewriteSteps, TheLastCheckComesRightBeforeTheReplaceAndTheHistoryFollowsTheOutcome) {
  using Calls = std::vector<std::string>;
  // HistoryAfter pairs with HistoryBefore: a failed sync stops before either, while a failed
  // rename or a changed file still reports "kept". A successful queue is the exception, with no
  // HistoryAfter here, yet a queued file found changed reports "kept" at once.
  struct Case {
    const char* what;
    bool exists;
    Way way;
    const char* failAt;
    bool changed;
    uint16_t error;
    Calls calls;
  } cases[] = {
      {"renamed", true, Way::kRename, "", false, 0,
       {"SyncTemp", "HistoryBefore", "Unchanged", "Rename", "HistoryAfter replaced"}},
      {"in place", true, Way::kInPlace, "", false, 0,
       {"SyncTemp", "HistoryBefore", "Unchanged", "InPlace", "HistoryAfter replaced"}},
      {"queued: its history waits for the group", true, Way::kQueue, "", false, 0,
       {"SyncTemp queued", "HistoryBefore queued", "Unchanged", "Queue"}},
      {"new: no history, no check", false, Way::kCreate, "", false, 0, {"SyncTemp", "Create"}},
      {"changed since the read", true, Way::kRename, "", true, 5,
       {"SyncTemp", "HistoryBefore", "Unchanged", "HistoryAfter kept"}},
      {"changed, queued", true, Way::kQueue, "", true, 5,
       {"SyncTemp queued", "HistoryBefore queued", "Unchanged", "HistoryAfter kept"}},
      {"the sync fails: nothing kept", true, Way::kRename, "SyncTemp", false, 29, {"SyncTemp"}},
      {"the rename fails", true, Way::kRename, "Rename", false, 29,
       {"SyncTemp", "HistoryBefore", "Unchanged", "Rename", "HistoryAfter kept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t error;
    // This call has to come before the check of error, which has no value until Ends sets it.
    EXPECT_EQ(Ends(c.exists, c.way, c.failAt, c.changed, error), c.calls);
    EXPECT_EQ(error, c.error);
  }
}

// A file, its journal and record, as the steps leave them.
struct Disk {
  std::string File = "old";  // "old", "new", or "mixed"
  // "named" is a journal a next start could play back; "done" is one still present but marked as
  // no longer needed.
  std::string Journal;       // "", "named", "done"
  bool RecordSynced = false;
  bool ChangedByAnother = false;
  // The last phase the steps announced, which is what an undo would go by if the run stopped
  // there.
  Phase Now = Phase::kNone;
  std::vector<std::string> Calls;
  std::string FailAt;       // the call that fails
  std::string AlsoFailAt;   // and another
  // Starts true and is only ever combined with &=, so one bad copy cannot be covered up by a later
  // good one. It also stays true when CopyOver is never reached.
  bool CopyOverAfterItsChecks = true;

  // Two calls can be made to fail in one run, which is needed to reach the fallback of a fallback,
  // such as RemoveJournal followed by MarkJournalDone.
  bool Fails(const std::string& call) {
    Calls.push_back(call);
    return call == FailAt || call == AlsoFailAt;
  }
};

Disk& D(void* self) { return *static_cast<Disk*>(self); }

// The result keeps a pointer to disk, so the disk must outlive it. Each callback changes the state
// only when its call succeeds, except CopyOver, whose failure leaves a half-written file.
rewrite::InPlaceCalls CallsOn(Disk& disk) {
  return {
      &disk,
      [](void* self, Phase phase) { D(self).Now = phase; },
      [](void* self) -> uint16_t {
        // Failing here leaves Journal empty: a journal that was not fully written never gets its
        // name.
        if (D(self).Fails("WriteJournal")) return 29;
        D(self).Journal = "named";
        return 0;
      },
      [](void* self) {
        if (D(self).Fails("SyncRecord")) return false;
        D(self).RecordSynced = true;
        return true;
      },
      [](void* self) { return !D(self).Fails("StillTheFileRead") && !D(self).ChangedByAnother; },
      [](void* self) {
        D(self).Calls.push_back("DropJournal");
        D(self).Journal.clear();
      },
      [](void* self) {
        Disk& d = D(self);
        // Judged at the moment of the first write, because later steps clear the journal and move
        // the phase on, and the final state could no longer show the order.
        d.CopyOverAfterItsChecks &= d.Journal == "named" && d.RecordSynced && d.Now == Phase::kInPlace;
        bool failed = d.Fails("CopyOver");
        // A copy that breaks off has already overwritten part of the file, so the old content can
        // then come only from the journal.
        d.File = failed ? "mixed" : "new";
        return !failed;
      },
      [](void* self) { return !D(self).Fails("StillUnderItsName"); },
      [](void* self) {
        if (D(self).Fails("RemoveJournal")) return false;
        D(self).Journal.clear();
        return true;
      },
      [](void* self) {
        if (D(self).Fails("MarkJournalDone")) return false;
        D(self).Journal = "done";
        return true;
      },
      [](void* self) {
        Disk& d = D(self);
        if (d.Fails("PutOldBack")) return;  // the journal stays for the next start
        d.File = "old";
        d.Journal.clear();
      },
      [](void* self, bool) { D(self).Calls.push_back("Finished"); },
      [](void*) -> uint16_t { return 29; },
      [](void*) -> uint16_t { return 5; },
  };
}

// Removing the journal is what settles a rewrite. If it cannot be removed, marking it done still
// counts as success with error 0. If that fails too, the journal would undo the new file at the
// next start, so the old content is put back now and 29 is returned.
TEST(RewriteSteps, ARewriteInPlaceEndsWithTheNewFileOrTheOldOneOrAJournalToPutItBack) {
  struct Case {
    const char* failAt;
    const char* alsoFailAt;
    bool changed;
    uint16_t error;
    const char* file;
    const char* journal;
  } cases[] = {
      {"", "", false, 0, "new", ""},
      {"WriteJournal", "", false, 29, "old", ""},
      {"SyncRecord", "", false, 29, "old", ""},
      {"StillTheFileRead", "", false, 5, "old", ""},
      {"", "", true, 5, "old", ""},
      {"CopyOver", "", false, 29, "old", ""},
      {"CopyOver", "PutOldBack", false, 29, "mixed", "named"},
      {"StillUnderItsName", "", false, 5, "old", ""},
      {"RemoveJournal", "", false, 0, "new", "done"},
      {"RemoveJournal", "MarkJournalDone", false, 29, "old", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failAt) + " " + c.alsoFailAt + (c.changed ? " changed" : ""));
    Disk disk;
    disk.FailAt = c.failAt;
    disk.AlsoFailAt = c.alsoFailAt;
    disk.ChangedByAnother = c.changed;
    uint16_t error = rewrite::RewriteInPlace(CallsOn(disk));
    EXPECT_EQ(error, c.error);
    // Only the row where both CopyOver and PutOldBack fail ends "mixed", and that row must also
    // end with the journal "named", or the old bytes would be lost.
    EXPECT_EQ(disk.File, c.file);
    EXPECT_EQ(disk.Journal, c.journal);
    EXPECT_TRUE(disk.CopyOverAfterItsChecks) << "the journal named and the record synced before the first write";
    // A failure ends in kRolledBack even when putting the old bytes back failed. An undo in that
    // phase removes just the temp file, so the journal survives for the next start.
    EXPECT_EQ(disk.Now, error == 0 ? Phase::kFinishing : Phase::kRolledBack);
    bool finished = !disk.Calls.empty() && disk.Calls.back() == "Finished";
    EXPECT_EQ(finished, error == 0);
  }
}

}  // namespace
