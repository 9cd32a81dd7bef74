// DOS file handles: 0 to 4 the standard devices, 5 on the program's own files.
#pragma once
#include <cstdint>

namespace folder {

constexpr int kFirstFileHandle = 5;
constexpr int kFileHandles = 15;  // handles 5 to 19, as with FILES=20

enum HandleUse : uint8_t { kHandleFree, kHandleFile, kHandleReplacement };

struct OpenHandle {
  HandleUse Use;
  int Fd;
  uint8_t Access;   // 0 read, 1 write, 2 both
  bool Written;     // since it was opened (device information bit 6 clear)
  int Replacement;  // index of the replacement behind a created file
};

extern OpenHandle Handles[kFileHandles];

// Closes every handle; created files not closed yet are abandoned (StartFolder, tests).
void CloseAllHandles();

// Handles 5 and up that are open.
int OpenFileHandles();

}  // namespace folder
