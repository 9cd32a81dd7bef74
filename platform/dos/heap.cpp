// The heap: the bytes between the program's last variable and the stack, kept as a
// list of free runs in address order. Blocks carry no header (the caller gives the size
// back on release), so a block costs exactly its size rounded up to 4 bytes.
#include "platform/dos/runtime.h"
#include "platform/machine.h"

extern "C" char __heap_start[];
extern "C" char __heap_end[];

namespace {

// A free run keeps its links in its own first 4 bytes, as 16-bit offsets in the segment.
struct FreeRun {
  uint16_t Next;  // 0: none
  uint16_t Size;
};
static_assert(sizeof(FreeRun) == 4, "a free run fits the smallest block");

constexpr uint32_t kUnit = 4;
uint16_t firstRun = 0;

FreeRun* At(uint16_t offset) { return reinterpret_cast<FreeRun*>(static_cast<uintptr_t>(offset)); }
uint16_t OffsetOf(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }
uint32_t Rounded(uint32_t size) { return size == 0 ? kUnit : (size + kUnit - 1) & ~(kUnit - 1); }

}  // namespace

namespace dos {

void StartHeap() {
  const uint16_t start = static_cast<uint16_t>(Rounded(OffsetOf(__heap_start)));
  firstRun = start;
  At(start)->Next = 0;
  At(start)->Size = static_cast<uint16_t>((OffsetOf(__heap_end) - start) & ~(kUnit - 1));
}

}  // namespace dos

namespace machine {

uint32_t HeapMaxAvail() {
  uint32_t largest = 0;
  for (uint16_t run = firstRun; run != 0; run = At(run)->Next)
    if (At(run)->Size > largest) largest = At(run)->Size;
  return largest;
}

void* HeapObtain(uint32_t size) {
  const uint32_t need = Rounded(size);
  uint16_t* link = &firstRun;
  for (uint16_t run = firstRun; run != 0; link = &At(run)->Next, run = *link) {
    FreeRun* r = At(run);
    if (r->Size < need) continue;
    if (r->Size == need) {
      *link = r->Next;
    } else {
      const uint16_t rest = static_cast<uint16_t>(run + need);
      At(rest)->Next = r->Next;
      At(rest)->Size = static_cast<uint16_t>(r->Size - need);
      *link = rest;
    }
    return r;
  }
  return nullptr;  // callers ask HeapMaxAvail first
}

void HeapRelease(void* block, uint32_t size) {
  if (block == nullptr) return;
  const uint16_t freed = OffsetOf(block);
  At(freed)->Size = static_cast<uint16_t>(Rounded(size));
  uint16_t before = 0, after = firstRun;
  while (after != 0 && after < freed) {
    before = after;
    after = At(after)->Next;
  }
  At(freed)->Next = after;
  if (before != 0) {
    At(before)->Next = freed;
  } else {
    firstRun = freed;
  }
  // Runs that touch become one, so the largest block is whole again once all is back.
  if (after != 0 && freed + At(freed)->Size == after) {
    At(freed)->Size = static_cast<uint16_t>(At(freed)->Size + At(after)->Size);
    At(freed)->Next = At(after)->Next;
  }
  if (before != 0 && before + At(before)->Size == freed) {
    At(before)->Size = static_cast<uint16_t>(At(before)->Size + At(freed)->Size);
    At(before)->Next = At(freed)->Next;
  }
}

}  // namespace machine
