// Whether a file is still as it was when last looked at: another program's bytes written
// since (the game saving it, an editor) must never be written over.
#pragma once
#include <sys/stat.h>

namespace folder {

inline bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same file (device and inode) with the same size, links and times.
inline bool UnchangedFile(const struct stat& then, const struct stat& now) {
  return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
         now.st_nlink == then.st_nlink && SameTime(now.st_mtim, then.st_mtim) &&
         SameTime(now.st_ctim, then.st_ctim);
}

}  // namespace folder
