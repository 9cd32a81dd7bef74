// The walk along a DOS path on drive C:, component by component from its root, that the
// backends' folders share; each enters a named folder its own way.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/shared/dos_error_numbers.h"
#include "platform/shared/dos_names.h"

namespace dos_path_walk {

constexpr size_t kMaxDosPath = 127;
constexpr int kMaxDepth = 32;  // folders below the root

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\A\B.DAT", "\A\B.DAT", "A\B.DAT" (the current directory is the root), with '\' or
// '/'. "." stays, ".." goes back up; any other folder name, as a DOS name, goes to
// enter(name, depth), which takes the walk from the folder at depth (0: the root) into
// it and gives 0 or a DOS error. At the end depth is that of the folder holding the
// final component, and last/lastLength the component as given (a name or a mask; may be
// empty). Another drive gives 15; a path longer than DOS takes, a folder name DOS cannot
// have, one too deep or a ".." above the root gives 3.
template <typename Enter>
uint16_t WalkDosPath(const char* path, Enter enter, int& depth, const char*& last, size_t& lastLength) {
  size_t length = 0;
  while (path[length] != '\0') ++length;
  if (length > kMaxDosPath) return dos_error_numbers::kPathNotFound;
  const char* p = path;
  if (length >= 2 && p[1] == ':') {
    if (p[0] != 'C' && p[0] != 'c') return dos_error_numbers::kInvalidDrive;
    p += 2;
  }
  if (IsSeparator(*p)) ++p;  // the root; a relative path starts there too
  int d = 0;
  for (;;) {
    const char* end = p;
    while (*end != '\0' && !IsSeparator(*end)) ++end;
    size_t n = static_cast<size_t>(end - p);
    if (*end == '\0') {
      depth = d;
      last = p;
      lastLength = n;
      return 0;
    }
    if (n == 1 && p[0] == '.') {
      // stays in this folder
    } else if (n == 2 && p[0] == '.' && p[1] == '.') {
      if (d == 0) return dos_error_numbers::kPathNotFound;  // drive C: has nothing above its root
      --d;
    } else {
      folder::DosName dos;
      if (d == kMaxDepth || !folder::NormalizeDosComponent(p, n, dos)) return dos_error_numbers::kPathNotFound;
      if (uint16_t error = enter(static_cast<const folder::DosName&>(dos), d)) return error;
      ++d;
    }
    p = end + 1;
  }
}

}  // namespace dos_path_walk
