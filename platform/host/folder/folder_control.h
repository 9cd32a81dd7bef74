// What tests and benchmarks of the host folder may set or read besides machine.h.
#pragma once
#include <cstdint>

namespace host {

// The heap's budget (16 MiB after StartFolder) and what is obtained of it now.
void SetHeapBudget(uint32_t bytes);
uint32_t HeapInUse();

// File handles 5 and up that are open now.
int OpenFileHandles();

}  // namespace host
