// DOS paths on drive C: parsed and walked from its root, component by component.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "platform/shared/dos_names.h"
#include "platform/shared/dos_path_walk.h"

namespace folder {

constexpr int kMaxPathDepth = dos_path_walk::kMaxDepth;
constexpr size_t kMaxDosPath = dos_path_walk::kMaxDosPath;

struct DosPath {
  DosName Folders[kMaxPathDepth];  // from the root, "." and ".." already applied
  int FolderCount;
  const char* Last;  // the final component as given (a name or a mask; may be empty)
  size_t LastLength;
};

// "C:\A\B.DAT", "\A\B.DAT", "A\B.DAT" (the current directory is the root) with '\' or
// '/'. Another drive gives 15; a folder name DOS cannot have, an empty one or a ".."
// above the root gives 3.
uint16_t ParseDosPath(const char* path, DosPath& parsed);

// Opens the folder that holds the final component; parentFd is its parent (-1 at the
// root). The caller closes both. 0 or the DOS error (3 when a folder is missing).
uint16_t OpenPathFolder(const DosPath& parsed, int& folderFd, int& parentFd);

}  // namespace folder

namespace folder {

// The links a FollowLinks went along, for the checks of who made them.
struct LinkWalk {
  int Links = 0;
  bool Foreign = false;        // one of them belongs to neither the user nor root
  unsigned ForeignOwner = 0;   // the first such one's
};

// Where a host name of a folder leads once symbolic links are followed: the folder
// that holds the file itself (realFd, opened; the caller closes it) and its name
// there. 0, 2 when the link is broken or loops, or the DOS error. With walk, each
// link's owner is taken from the very link whose target was read. With found, the
// status of the file itself as the last step saw it (no second look needed).
uint16_t FollowLinks(int folderFd, const char* name, int& realFd, char (&realName)[256],
                     LinkWalk* walk = nullptr, struct stat* found = nullptr);

// The folder and host name of a DOS path's final component: exists tells whether the
// folder has it (host is then its host name, else the DOS name to create). 5 for a
// path that ends in a folder separator, 2 for a final name DOS cannot have.
uint16_t ResolveFinal(const char* path, int& folderFd, char (&host)[256], bool& exists);

}  // namespace folder
