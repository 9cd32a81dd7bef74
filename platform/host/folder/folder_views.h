// Drive C: and the folders it has been looked into: an open descriptor and the name
// table of each, kept while they stay unchanged.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>
#include <cstdint>

#include "platform/host/folder/entry_info.h"
#include "platform/host/folder/name_table.h"

namespace folder {

// The folder the program started in, open; -1 before StartFolder or when it cannot
// be read. Every host path of drive C: starts here, so the host path above it never
// matters (its length nor its bytes).
extern int RootFd;

struct FolderView {
  bool InUse;
  uint32_t Generation;  // changes whenever the slot is read anew
  int Fd;
  dev_t Device;
  ino_t Inode;
  struct timespec Modified;
  struct timespec Changed;
  bool Trusted;  // read long enough after its last change that an equal stat means equal names
  bool ReadOnlyFileSystem;
  uint32_t LastUse;
  NameTable Names;
  EntryInfo Dot;     // "." and ".." as the last search started here found them
  EntryInfo DotDot;
};

constexpr int kViewSlots = 4;

// Entries read or looked at between two chances for the screen to keep up.
constexpr unsigned kEntriesBetweenLongWork = 256;
extern FolderView Views[kViewSlots];

// The view of the folder open as fd (the view keeps its own descriptor). With fresh,
// the names are those on disk now; without, a view read earlier serves as it is, so
// that a name resolves to the file that was listed under it. 0 or a DOS error.
uint16_t ViewOfFolder(int fd, bool fresh, FolderView*& view);

// The entry of a DOS name in the folder open as fd: the earlier view first, then, when
// it is not there, the folder read anew. -1 when the folder has no such name.
int32_t LookUpName(int fd, const DosName& dos, FolderView*& view, uint16_t& error);

// Closes every view (StartFolder, tests).
void ForgetViews();

}  // namespace folder
