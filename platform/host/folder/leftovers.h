// Files that a rewrite keeps beside the file it replaces, and what becomes of them
// when a run ended before it could remove them.
#pragma once
#include <cstddef>

namespace folder {

constexpr size_t kLeftoverNameMax = 48;

// ".nameconv-<pid>-<n>.tmp": the new content of a file being created.
// ".nameconv-<pid>-<n>.jtmp": the journal of a rewrite in place while it is written.
// ".nameconv-<inode>.jnl": the old and new bytes of a file being rewritten in place.
// None is ever listed on drive C:.
bool IsLeftoverName(const char* name, size_t length);

// Each kind alone: the temporary file, the journal being written, the journal.
bool IsTempFileName(const char* name);
bool IsJournalWorkName(const char* name);
bool IsJournalFileName(const char* name);

// A journal that an ended run left is played back when its file holds what that run
// left, and removed (journal.h). Other files are left alone here: only the record of
// their run proves them the program's own (pending_rewrites.h). True when something
// was removed.
bool CleanLeftover(int folderFd, const char* name);

}  // namespace folder
