// The history of conversions in the user's state folder ($XDG_STATE_HOME/nameconv/history,
// or ~/.local/state/nameconv/history), under the state folder's rules: one file per
// conversion (history_entry.h), written and synced before the converted file takes the
// old one's place, so that a crash can lose an entry's use but never a roster.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/shared/history_entry.h"

namespace folder {

// Set at the start: conversions are kept (not by a dry run, not by an undo), and whether
// what is worth saying about them goes to the notes after the end (the full-screen
// converter) or is asked for with HistoryNotKeptWhy (the batch lines).
extern bool KeepHistory;
extern bool TellHistoryInNotes;

// The replacement's two hooks, for a file that exists: before the new content takes the
// old one's place (tempFd holds it whole), and once that has happened or failed.
void HistoryBeforeReplacing(int folderFd, const char* name, const struct stat& old, int tempFd);
void HistoryAfterReplacing(bool replaced, int folderFd, const char* name);

// A group of replacements holds many conversions between the two hooks: the entry of the
// last HistoryBeforeReplacing is set aside, then taken up again (and freed) right before
// its HistoryAfterReplacing. While DeferHistorySync is set, entries are written but not
// synced: the group syncs their file system (HistoryFolderInUse) before any rename.
struct HeldHistory;
extern bool DeferHistorySync;
HeldHistory* HoldHistory();
void ResumeHistory(HeldHistory* held);
int HistoryFolderInUse();  // -1 when none was opened

// Why the last conversion made since the last call could not be kept; "" when it was.
std::string HistoryNotKeptWhy();

struct HistoryEntry {
  std::string FileName;  // in the history folder
  uint64_t Size = 0;     // of the entry's file
  history::EntryHead Head;
  size_t HeadLength = 0;
};

// The history folder, opened for reading (make: made when missing, for a removal); -1
// with why when there is none or it is not trusted.
int OpenHistoryFolder(std::string& why);

// Every entry, newest first; files of other kinds are passed over.
std::vector<HistoryEntry> ReadHistory(int historyFd);

// The bytes from before the entry's conversion, checked against their size and checksum.
bool OldBytesOf(int historyFd, const HistoryEntry& entry, std::string& bytes);

// Removes an entry for good (synced); false with errno.
bool RemoveHistoryEntry(int historyFd, const HistoryEntry& entry);

// The file's bytes and their checksum (read from its start); false with errno.
bool ReadWholeFile(int fd, std::string& bytes, uint8_t (&sum)[32]);

// The newest entry whose conversion wrote exactly this file: the same file (file system,
// number and, when known, modification time), holding exactly the bytes it wrote.
bool ConversionThatWrote(const std::vector<HistoryEntry>& entries, const struct stat& st,
                         const uint8_t (&sum)[32], HistoryEntry& found);

// Whether any entry's conversion may have written the file of this status (the same
// file, size and, when known, modification time): only then do its bytes matter.
bool AnyConversionOf(const std::vector<HistoryEntry>& entries, const struct stat& st);

// "2026-12-21 14:02", local time.
std::string ConversionTime(const history::EntryHead& head);

}  // namespace folder
