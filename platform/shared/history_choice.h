// Which kept conversion an undo takes back, and how each kept conversion stands: the
// same choice on every build that keeps a history.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/shared/history_entry.h"
#include "platform/shared/history_lines.h"

namespace history {

// What a file's bytes (size and SHA-256) say of its entries, newest first.
struct UndoChoice {
  enum class Pick { Undo, ChangedSince, NoEntry } What = Pick::NoEntry;
  size_t Index = 0;            // Undo: the entry to take back; ChangedSince: the newest one
  std::vector<size_t> Spent;   // entries whose undo ran already (the file holds their bytes from before)
};
UndoChoice ChooseUndo(const std::vector<const EntryHead*>& newestFirst, uint64_t size, const uint8_t (&sum)[32]);

// The standings of one file's entries, asked newest first.
class StandingWalk {
 public:
  // gone: the file cannot be read; else its size and checksum now.
  StandingWalk(bool gone, uint64_t size, const uint8_t (&sum)[32]);
  history_lines::Standing Next(const EntryHead& head);

 private:
  bool gone_;
  uint64_t size_;
  uint8_t sum_[32];
  const EntryHead* newer_ = nullptr;
  bool newerReachable_ = false;
};

}  // namespace history
