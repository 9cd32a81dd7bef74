// Which symbolic links and junctions the program goes through: drive C: may sit in a
// folder that other users can write, and their links must never steer a write, nor lead
// the picker out of drive C:.
#pragma once
#include <cstdint>
#include <string>

namespace winfolder {

// The path that host names once every link and junction on the way is followed, in
// plain form ("X:\..." or "\\server\share\..."); false when it cannot be opened.
bool FinalPath(const std::wstring& host, std::wstring& final);

// A final path is drive C:'s root or lies under it (the root resolved the same way).
bool InsideDrive(const std::wstring& final);

// For an existing file about to be written: the file to write (the link's target for a
// link, so that the link stays one). Its folder is held open from then on, so that its
// final path is read once. A link that belongs to neither the user nor the
// administrators or the system, or that leads out of drive C:, gives 5 with a note
// and its reason kept for LinkRefusal.
uint16_t ResolveForWrite(const std::wstring& host, std::wstring& target);

// A folder that is a link or junction to a folder outside drive C: (noted once); such
// a folder is neither listed nor entered.
bool FolderLinkLeavesDrive(const std::wstring& host);

// Whether a folder of the full path folder (its own last part too) is a link or
// junction that belongs to neither the user nor the administrators or the system.
bool ForeignLinkOnPath(const std::wstring& folder);

// A folder entered on a DOS path that is a link or junction of another user's (noted
// once); it is neither listed nor entered.
bool ForeignFolderLink(const std::wstring& host);

// Lets go of the folders that the checks of files written there hold (see
// ResolveForWrite): when drive C: changes.
void LetGoOfFolders();

// Why the last write was refused for a link, for the outcome line; "" when none was.
const char* LinkRefusal();
void ForgetLinkRefusal();

// A note for the user, kept once; a host path for it as the user knows it (below drive
// C:'s root, bytes a console would obey as \xNN).
void NoteForUser(const std::string& line);
std::string ShownPath(const std::wstring& host);

// The notes kept for the user, one per line, to be shown once the console is given
// back; taken, so each is shown once.
std::string TakeLinkNotes();

}  // namespace winfolder
