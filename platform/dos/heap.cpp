// The heap: the bytes between the program's last variable and the stack, kept as a
// list of free runs in address order. Blocks carry no header (the caller gives the size
// back on release), so a folder entry costs exactly its size rounded up to 4 bytes.
#include "platform/dos/runtime.h"
#include "platform/machine.h"

extern "C" char __heap_start[];
extern "C" char __heap_end[];

namespace {

struct FreeRun {
  FreeRun* Next;
  uint32_t Size;
};

constexpr uint32_t kUnit = sizeof(FreeRun);  // also the smallest run that can be kept free
FreeRun* freeRuns = nullptr;

char* End(FreeRun* run) { return reinterpret_cast<char*>(run) + run->Size; }

uint32_t Rounded(uint32_t size) { return size == 0 ? kUnit : (size + kUnit - 1) & ~(kUnit - 1); }

}  // namespace

namespace dos {

void StartHeap() {
  freeRuns = reinterpret_cast<FreeRun*>(__heap_start);
  freeRuns->Next = nullptr;
  freeRuns->Size = static_cast<uint32_t>(__heap_end - __heap_start) & ~(kUnit - 1);
}

}  // namespace dos

namespace machine {

uint32_t HeapMaxAvail() {
  uint32_t largest = 0;
  for (FreeRun* run = freeRuns; run != nullptr; run = run->Next)
    if (run->Size > largest) largest = run->Size;
  return largest;
}

void* HeapObtain(uint32_t size) {
  const uint32_t need = Rounded(size);
  for (FreeRun** link = &freeRuns; *link != nullptr; link = &(*link)->Next) {
    FreeRun* run = *link;
    if (run->Size < need) continue;
    if (run->Size == need) {
      *link = run->Next;
    } else {
      FreeRun* rest = reinterpret_cast<FreeRun*>(reinterpret_cast<char*>(run) + need);
      rest->Next = run->Next;
      rest->Size = run->Size - need;
      *link = rest;
    }
    return run;
  }
  return nullptr;  // callers ask HeapMaxAvail first
}

void HeapRelease(void* block, uint32_t size) {
  if (block == nullptr) return;
  FreeRun* freed = static_cast<FreeRun*>(block);
  freed->Size = Rounded(size);
  FreeRun* before = nullptr;
  FreeRun* after = freeRuns;
  while (after != nullptr && after < freed) {
    before = after;
    after = after->Next;
  }
  freed->Next = after;
  if (before != nullptr) {
    before->Next = freed;
  } else {
    freeRuns = freed;
  }
  // Runs that touch become one, so the largest block is whole again once all is back.
  if (after != nullptr && End(freed) == reinterpret_cast<char*>(after)) {
    freed->Size += after->Size;
    freed->Next = after->Next;
  }
  if (before != nullptr && End(before) == reinterpret_cast<char*>(freed)) {
    before->Size += freed->Size;
    before->Next = freed->Next;
  }
}

}  // namespace machine
