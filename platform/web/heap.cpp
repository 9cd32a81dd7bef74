// The heap group of machine.h: a fixed budget large enough for any real folder, as the
// host program has; the backend's own listings live in an arena of their own.
#include "platform/machine.h"
#include "platform/web/arena.h"
#include "platform/web/web_pc.h"

namespace {

constexpr uint32_t kProgramHeap = 16u << 20;
alignas(8) uint8_t programBytes[kProgramHeap];
web::Arena program;

}  // namespace

namespace web {

void StartProgramHeap() { StartArena(program, programBytes, kProgramHeap); }

}  // namespace web

namespace machine {

uint32_t HeapMaxAvail() { return web::LargestFree(program); }
void* HeapObtain(uint32_t size) { return web::Obtain(program, size); }
void HeapRelease(void* block, uint32_t size) { web::Release(program, block, size); }

}  // namespace machine
