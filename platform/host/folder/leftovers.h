// Files that a rewrite keeps beside the file it replaces, and what becomes of them
// when a run ended before it could remove them.
#pragma once
#include <cstddef>

namespace folder {

constexpr size_t kLeftoverNameMax = 48;

// ".nameconv-<pid>-<n>.tmp": the new content of a file being created.
// ".nameconv-<inode>.jnl": the old bytes of a file being rewritten in place.
// Neither is ever listed on drive C:.
bool IsLeftoverName(const char* name, size_t length);

// A temporary file whose run has ended is removed; a journal whose run has ended is
// played back (the old bytes go back into their file) and removed. Whatever a live run
// holds is left alone. True when something was removed.
bool CleanLeftover(int folderFd, const char* name);

}  // namespace folder
