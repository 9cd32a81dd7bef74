// The heap: a fixed budget over malloc, large enough for any real folder's listing.
#include <cstdlib>

#include "platform/machine.h"
#include "platform/windows/folder/heap_budget.h"

namespace {

uint32_t budget = 16u << 20;
uint32_t inUse = 0;

}  // namespace

void winfolder::SetHeapBudget(uint32_t bytes) { budget = bytes; }
uint32_t winfolder::HeapInUse() { return inUse; }

uint32_t machine::HeapMaxAvail() { return inUse < budget ? budget - inUse : 0; }

void* machine::HeapObtain(uint32_t size) {
  void* block = std::malloc(size ? size : 1);
  if (block) inUse += size;
  return block;
}

void machine::HeapRelease(void* block, uint32_t size) {
  if (!block) return;
  std::free(block);
  inUse = inUse >= size ? inUse - size : 0;
}
