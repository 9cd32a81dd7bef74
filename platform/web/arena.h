// A heap over one fixed run of memory: free runs kept in address order, blocks without
// headers (the caller gives the size back on release), first fit.
#pragma once
#include <cstdint>

namespace web {

struct Arena {
  uint8_t* Base = nullptr;
  uint32_t Size = 0;
  uint32_t FirstRun = 0;  // offset + 1 of the first free run; 0: none
};

void StartArena(Arena& arena, uint8_t* base, uint32_t size);
uint32_t LargestFree(const Arena& arena);
// nullptr when no free run is large enough.
void* Obtain(Arena& arena, uint32_t size);
void Release(Arena& arena, void* block, uint32_t size);

}  // namespace web
