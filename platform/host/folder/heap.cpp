// The heap: a fixed budget over malloc, large enough for any real folder's listing.
#include <cstdlib>

#include "platform/host/folder/folder_control.h"
#include "platform/machine.h"

namespace {

constexpr uint32_t kDefaultBudget = 16u << 20;
uint32_t budget = kDefaultBudget;
uint32_t inUse = 0;

}  // namespace

void host::SetHeapBudget(uint32_t bytes) { budget = bytes; }
uint32_t host::HeapInUse() { return inUse; }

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
