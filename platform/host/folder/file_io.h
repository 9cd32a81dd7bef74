// The few file operations of the rewrite that need more than one system call: whole
// writes and reads, a rename that never replaces, and the path of an open folder.
#pragma once
#include <sys/types.h>

#include <cstddef>

namespace folder {

// Writes all n bytes (a write of none counts as a full disk, ENOSPC); false with errno.
bool WriteAll(int fd, const char* bytes, size_t n);

// Reads all n bytes at an offset; false with errno (EIO when the file is shorter).
bool PreadAll(int fd, char* bytes, size_t n, off_t at);

// Moves from to to in the folder without replacing a file of that name (EEXIST); where
// the file system cannot, by a hard link and a remove. 0, or -1 with errno.
int RenameNoReplace(int folderFd, const char* from, const char* to);

// The absolute path of an open folder; false when it cannot be told.
bool FolderPath(int fd, char* out, size_t size);

}  // namespace folder
