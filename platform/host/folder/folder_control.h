// What tests and benchmarks of the host folder may set or read besides machine.h.
#pragma once
#include <cstdint>

namespace host {

// The heap's budget (16 MiB after StartFolder) and what is obtained of it now.
void SetHeapBudget(uint32_t bytes);
uint32_t HeapInUse();

// A dry run: from now on the folder half writes nothing anywhere (no state folder, no
// record, no journal played back, no leftover removed) and says what a real start
// would finish or undo. Set before StartFolder.
void SetDryRun(bool dry);

// File handles 5 and up that are open now.
int OpenFileHandles();

}  // namespace host
