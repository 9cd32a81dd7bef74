// The heap's budget (16 MiB) and what is obtained of it now, for tests.
#pragma once
#include <cstdint>

namespace winfolder {

void SetHeapBudget(uint32_t bytes);
uint32_t HeapInUse();

}  // namespace winfolder
