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

// Tells the user, once, that the link name in the folder open as fd leads to a folder
// outside drive C: and is neither listed nor entered.
void NoteFolderLinkOut(int fd, const char* name);

// Why the last write was refused for a link, for the outcome line; "" when none was.
const char* LinkRefusal();

}  // namespace folder
