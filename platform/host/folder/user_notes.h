// What the folder half must tell the user but cannot say while the screen is the
// program's: kept until the program ends, then written to standard error, which is the
// terminal again by then.
#pragma once
#include <cstdint>

#include "platform/shared/rewrite_refusal.h"

namespace folder {

// Keeps one line (without its line end); lines past the room kept are dropped.
void NoteForUser(const char* line);

// Writes the kept lines to standard error and forgets them.
void WriteUserNotes();

// Notes "<file> was not rewritten: <why>" for the name in the folder open as folderFd
// (why null: the cause's own words), keeps the cause for LastRefusal, and gives the
// refusal's DOS error, 5.
uint16_t RefuseRewrite(int folderFd, const char* name, rewrite::RefusalCause cause, const char* why = nullptr);

// Why the last file refused since the last call of ClearRefusal was refused (a batch
// line shows it in place of the DOS error's words); kNone when it was not refused.
rewrite::RefusalCause LastRefusal();
void SetRefusal(rewrite::RefusalCause cause);
void ClearRefusal();

// Keeps "<file>: not converted: <why>" apart from the notes: the full-screen converter's
// problem line says no more, the batch mode's lines say it themselves. The last one kept
// is said by host::TellWhyNotConverted.
void NoteWhyNotConverted(int folderFd, const char* name, const char* why);

// The path of a name in the folder open as folderFd, relative to drive C:'s root when it
// lies under it, else absolute; for notes only.
void DescribePath(int folderFd, const char* name, char* out, unsigned size);

}  // namespace folder
