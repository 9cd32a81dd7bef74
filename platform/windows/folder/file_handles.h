// What start-up and tests of the Windows folder may do with the DOS file handles.
#pragma once

namespace winfolder {

// Closes every handle; created files not closed yet are abandoned.
void CloseAllHandles();

// Handles 5 and up that are open.
int OpenFileHandles();

}  // namespace winfolder
