// The heap: a fixed budget over malloc, large enough for any real folder's listing.
// Small blocks (the picker's list nodes, one per entry) are cut from larger pieces
// and kept on a free list per size: no per-block header or malloc call for each.
#include <cstddef>
#include <cstdlib>

#include "platform/host/folder/folder_control.h"
#include "platform/machine.h"

namespace {

constexpr uint32_t kDefaultBudget = 16u << 20;
uint32_t budget = kDefaultBudget;
uint32_t inUse = 0;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // each block its own allocation, so misuse is caught
#else
constexpr bool kPooled = true;
#endif

constexpr uint32_t kGrain = 8;
constexpr uint32_t kSmallest = 16;  // room for the free list's link
constexpr uint32_t kLargestPooled = 64;
constexpr uint32_t kClasses = kLargestPooled / kGrain + 1;
constexpr size_t kPieceBytes = 32u << 10;

struct FreeBlock {
  FreeBlock* Next;
};

FreeBlock* freeBlocks[kClasses];
char* pieceNext = nullptr;  // the unused rest of the newest piece
size_t pieceLeft = 0;

uint32_t PooledSize(uint32_t size) {
  uint32_t rounded = (size + kGrain - 1) & ~(kGrain - 1);
  return rounded < kSmallest ? kSmallest : rounded;
}

// Pieces are never given back: a program run lists a few folders and ends.
void* ObtainPooled(uint32_t size) {
  uint32_t rounded = PooledSize(size);
  FreeBlock*& list = freeBlocks[rounded / kGrain];
  if (list) {
    FreeBlock* block = list;
    list = block->Next;
    return block;
  }
  if (pieceLeft < rounded) {
    pieceNext = static_cast<char*>(std::malloc(kPieceBytes));
    if (!pieceNext) {
      pieceLeft = 0;
      return nullptr;
    }
    pieceLeft = kPieceBytes;  // the short tail of the old piece is given up
  }
  void* block = pieceNext;
  pieceNext += rounded;
  pieceLeft -= rounded;
  return block;
}

void ReleasePooled(void* block, uint32_t size) {
  FreeBlock*& list = freeBlocks[PooledSize(size) / kGrain];
  FreeBlock* freed = static_cast<FreeBlock*>(block);
  freed->Next = list;
  list = freed;
}

}  // namespace

void host::SetHeapBudget(uint32_t bytes) { budget = bytes; }
uint32_t host::HeapInUse() { return inUse; }

uint32_t machine::HeapMaxAvail() { return inUse < budget ? budget - inUse : 0; }

void* machine::HeapObtain(uint32_t size) {
  void* block = kPooled && size <= kLargestPooled ? ObtainPooled(size) : std::malloc(size ? size : 1);
  if (block) inUse += size;
  return block;
}

void machine::HeapRelease(void* block, uint32_t size) {
  if (!block) return;
  if (kPooled && size <= kLargestPooled) ReleasePooled(block, size);
  else std::free(block);
  inUse = inUse >= size ? inUse - size : 0;
}
