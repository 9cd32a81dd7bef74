/*
 * Judges history entries by comparing a file's size and checksum with those each entry recorded
 * before and after its conversion. ChooseUndo picks one entry, while StandingWalk labels them call
 * by call, remembering the previous one.
 */
#include "platform/shared/history_choice.h"

#include <cstring>

namespace history {
namespace {

bool Holds(const EntryHead& h, uint64_t size, const uint8_t (&sum)[32], bool after) {
  return size == (after ? h.NewSize : h.OldSize) && std::memcmp(sum, after ? h.NewSum : h.OldSum, 32) == 0;
}

}  // namespace

UndoChoice ChooseUndo(const std::vector<const EntryHead*>& newestFirst, uint64_t size, const uint8_t (&sum)[32]) {
  UndoChoice c;
  for (size_t i = 0; i < newestFirst.size(); ++i) {
    if (Holds(*newestFirst[i], size, sum, true)) {
      c.What = UndoChoice::Pick::Undo;
      c.Index = i;
      return c;
    }
    // The file already equals this entry's old bytes, which an older entry's conversion may have
    // written, so the search goes on.
    if (Holds(*newestFirst[i], size, sum, false)) {
      c.Spent.push_back(i);
      continue;
    }
    c.What = UndoChoice::Pick::ChangedSince;
    c.Index = i;
    return c;
  }
  return c;
}

StandingWalk::StandingWalk(bool gone, uint64_t size, const uint8_t (&sum)[32]) : gone_(gone), size_(size) {
  std::memcpy(sum_, sum, 32);
}

// An older entry is tested against its newer neighbour, not the file: with A to B, then B to C,
// the first is reachable only while the file is C. One break leaves the rest ChangedSince.
history_lines::Standing StandingWalk::Next(const EntryHead& head) {
  using history_lines::Standing;
  if (gone_) return Standing::FileGone;
  bool reachable;
  if (newer_ == nullptr)
    reachable = Holds(head, size_, sum_, true);
  else
    reachable = newerReachable_ && head.NewSize == newer_->OldSize && std::memcmp(head.NewSum, newer_->OldSum, 32) == 0;
  Standing s = reachable ? (newer_ == nullptr ? Standing::CanBeUndone : Standing::AfterTheNewerOnes)
                         : Standing::ChangedSince;
  // Kept by pointer, so head must outlive the next call.
  newer_ = &head;
  newerReachable_ = reachable;
  return s;
}

}  // namespace history
