// DOS file handles: 0 to 4 the standard devices, 5 on the program's own files.
#pragma once

namespace folder {

// Closes every handle; created files not closed yet are abandoned (StartFolder, tests).
void CloseAllHandles();

// Handles 5 and up that are open.
int OpenFileHandles();

}  // namespace folder
