// Which symbolic links the program goes through: drive C: may sit in a folder that other
// users can write, and their links must never steer a write, nor lead the picker out of
// drive C:.
#pragma once
#include <cstdint>

namespace folder {

// The folder open as fd is drive C:'s root or lies under it, as the folders stand now
// (walked up through "..", so no path string or bind mount above C: matters).
bool InsideDrive(int fd);

// FollowLinks for a file about to be written: every link on the way must belong to the
// user or root, and the file it leads to must lie inside drive C:. A refusal is noted for
// the user, kept for LinkRefusal, and gives 5 with nothing opened.
uint16_t FollowLinksToWrite(int folderFd, const char* name, int& realFd, char (&realName)[256]);

// Whether a write through the link name in the folder open as fd would be refused (its
// reason then kept for LinkRefusal); false for what is no link. A search shows such a
// file read-only.
bool WriteRefusedThroughLink(int folderFd, const char* name);

// Each search starts without a reason: it keeps the one of the entry it shows read-only.
void ForgetLinkRefusal();

// The folder that entry name of the folder open as fd leads to, when it is a link to a
// folder that lies outside drive C: (or cannot be told to lie inside): such a folder is
// neither listed nor entered. A plain folder or a link to a file: false.
bool FolderLinkLeavesDrive(int fd, const char* name);

// Whether path, as the system would resolve it from the current folder, goes through a
// symbolic link (also one named by another link's target) that belongs to neither the
// user nor root; owner is then that link's. A path that cannot be walked is not refused
// here: opening it says why.
bool ForeignLinkOnPath(const char* path, unsigned& owner);

// The folder the link name in the folder open as fd leads to, opened with flags, when
// every link on the way belongs to the user or root and the folder lies inside drive C:;
// the links are walked once, so a link swapped in after a look is never gone through.
// -1 with errno ENOENT and a note for the user when refused, ENOTDIR for no folder.
int OpenFolderLink(int fd, const char* name, int flags);

// Tells the user, once, that the link name in the folder open as fd leads to a folder
// outside drive C: and is neither listed nor entered.
void NoteFolderLinkOut(int fd, const char* name);

// Why the last write was refused for a link, for the outcome line; "" when none was.
const char* LinkRefusal();

}  // namespace folder
