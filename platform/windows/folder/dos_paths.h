// DOS paths on drive C: walked from its root, component by component, to host paths.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/windows/folder/listing.h"

namespace winfolder {

// The start folder's host path, no trailing backslash; empty before StartFolder.
extern std::wstring Root;

struct ResolvedFolder {
  std::wstring Host;    // the folder's host path
  std::wstring Parent;  // its parent's (empty at the root)
  int Depth = 0;        // 0 at the root
  const char* Last = nullptr;  // the final component as given (a name or a mask; may be empty)
  size_t LastLength = 0;
};

// "C:\A\B.DAT", "\A\B.DAT", "A\B.DAT" (the current directory is the root), '\' or '/'.
// Another drive gives 15; a folder that is missing, that DOS cannot name, or a ".."
// above the root gives 3.
uint16_t ResolveFolder(const char* path, ResolvedFolder& resolved);

// The final component of a path: exists tells whether the folder has it (host is then
// its host path and entry its listing's entry). 5 for a path that names a folder
// (ends in a separator), 2 for a final name DOS cannot have.
uint16_t ResolveFinal(const char* path, std::wstring& host, bool& exists, ListedEntry& entry);

}  // namespace winfolder
