/*
 * Wraps system calls that may stop short or be unsupported, so that a caller gets one plain result
 * for the whole operation.
 */
#include "platform/host/folder/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace folder {

bool WriteAll(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, so the caller would see a stale one.
      if (w == 0) errno = ENOSPC;
      return false;
    }
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool PreadAll(int fd, char* bytes, size_t n, off_t at) {
  while (n > 0) {
    ssize_t r = pread(fd, bytes, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;  // shorter than it said
      return false;
    }
    bytes += r;
    n -= static_cast<size_t>(r);
    // 60 of 100 bytes read at offset 40 leave 40 to read at 100.
    at += r;
  }
  return true;
}

int RenameNoReplace(int folderFd, const char* from, const char* to) {
  if (renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0) return 0;
  // Other errors, EEXIST among them, are final; linkat also refuses an existing name.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (linkat(folderFd, from, folderFd, to, 0) != 0) return -1;
  unlinkat(folderFd, from, 0);
  return 0;
}

bool FolderPath(int fd, char* out, size_t size) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  // readlink adds no terminator, so one byte is kept for it.
  ssize_t n = readlink(link, out, size - 1);
  if (n <= 0 || out[0] != '/') return false;
  out[n] = '\0';
  return true;
}

}  // namespace folder
