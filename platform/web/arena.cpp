/*
 * Hands out and takes back blocks of one memory area by threading the free runs into an
 * address-ordered list stored in the free memory itself. Obtain cuts a block from the front of the
 * first run that fits, and Release puts it back and joins it to its neighbours. StartArena must
 * come first.
 */
#include "platform/web/arena.h"

namespace web {

namespace {

// A free run keeps its link and size in its own first 8 bytes.
struct FreeRun {
  uint32_t Next;  // offset + 1 of the next run; 0: none
  uint32_t Size;
};

constexpr uint32_t kUnit = 8;

// Sizes 0, 8 and 13 become 8, 8 and 16, so every block can hold a FreeRun once it is released.
uint32_t Rounded(uint32_t size) { return size == 0 ? kUnit : (size + kUnit - 1) & ~(kUnit - 1); }
FreeRun* At(const Arena& a, uint32_t link) { return reinterpret_cast<FreeRun*>(a.Base + (link - 1)); }
uint32_t LinkOf(const Arena& a, const void* p) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - a.Base) + 1;
}

}  // namespace

void StartArena(Arena& a, uint8_t* base, uint32_t size) {
  a.Base = base;
  a.Size = size & ~(kUnit - 1);
  a.FirstRun = 1;
  At(a, 1)->Next = 0;
  At(a, 1)->Size = a.Size;
}

uint32_t LargestFree(const Arena& a) {
  uint32_t largest = 0;
  for (uint32_t run = a.FirstRun; run != 0; run = At(a, run)->Next)
    if (At(a, run)->Size > largest) largest = At(a, run)->Size;
  return largest;
}

void* Obtain(Arena& a, uint32_t size) {
  const uint32_t need = Rounded(size);
  // Points at the field that names the current run, so the first run is unlinked like any other.
  uint32_t* link = &a.FirstRun;
  for (uint32_t run = a.FirstRun; run != 0; link = &At(a, run)->Next, run = *link) {
    FreeRun* r = At(a, run);
    if (r->Size < need) continue;
    if (r->Size == need) {
      *link = r->Next;
    } else {
      const uint32_t rest = run + need;
      At(a, rest)->Next = r->Next;
      At(a, rest)->Size = r->Size - need;
      *link = rest;
    }
    return r;
  }
  return nullptr;
}

void Release(Arena& a, void* block, uint32_t size) {
  if (block == nullptr) return;
  const uint32_t freed = LinkOf(a, block);
  // The size must round to what Obtain was given, since the block itself records none.
  At(a, freed)->Size = Rounded(size);
  uint32_t before = 0, after = a.FirstRun;
  while (after != 0 && after < freed) {
    before = after;
    after = At(a, after)->Next;
  }
  At(a, freed)->Next = after;
  if (before != 0)
    At(a, before)->Next = freed;
  else
    a.FirstRun = freed;
  // Runs that touch become one, so the whole arena is one run again once all is back.
  if (after != 0 && freed + At(a, freed)->Size == after) {
    At(a, freed)->Size += At(a, after)->Size;
    At(a, freed)->Next = At(a, after)->Next;
  }
  // Joined after the following run, so the size added here already includes it.
  if (before != 0 && before + At(a, before)->Size == freed) {
    At(a, before)->Size += At(a, freed)->Size;
    At(a, before)->Next = At(a, freed)->Next;
  }
}

}  // namespace web
