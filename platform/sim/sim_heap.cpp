// The sim's heap: a budget that a test sets, and a count of the blocks in use.
#include <cstdlib>
#include <stdexcept>

#include "platform/machine.h"
#include "platform/sim/sim_state.h"

namespace machine {

// Each call is counted, so a test can see whether the program asked before it allocated. A budget
// set below the present use gives 0, not a wrapped number.
uint32_t HeapMaxAvail() {
  auto& st = sim::detail::S();
  ++st.maxAvailCalls;
  return st.heapBudget > st.heapInUse ? st.heapBudget - st.heapInUse : 0;
}

void* HeapObtain(uint32_t size) {
  auto& st = sim::detail::S();
  // The second test covers a budget lowered below the present use, where the unsigned subtraction
  // wraps to a huge number and the first test would pass.
  if (size > st.heapBudget - st.heapInUse || st.heapInUse > st.heapBudget)
    throw std::logic_error("heap block obtained beyond the budget, without a check first");
  // Size 0 still takes one byte, so the block has its own address as key in blocks.
  void* block = std::malloc(size == 0 ? 1 : size);
  st.blocks[block] = size;
  st.heapInUse += size;
  return block;
}

void HeapRelease(void* block, uint32_t size) {
  auto& st = sim::detail::S();
  auto it = st.blocks.find(block);
  if (it == st.blocks.end()) throw std::logic_error("heap release of a block not obtained");
  if (it->second != size) throw std::logic_error("heap release with another size than obtained");
  st.heapInUse -= size;
  st.blocks.erase(it);
  std::free(block);
}

}  // namespace machine

namespace sim {

void SetHeapBudget(uint32_t bytes) { detail::S().heapBudget = bytes; }
uint32_t HeapInUse() { return detail::S().heapInUse; }
int HeapBlocksInUse() { return static_cast<int>(detail::S().blocks.size()); }
int HeapMaxAvailCalls() { return detail::S().maxAvailCalls; }

}  // namespace sim
