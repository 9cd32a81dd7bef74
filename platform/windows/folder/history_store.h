// The history of conversions on Windows, in %LOCALAPPDATA%\nameconv\history under the
// state folder's rules: one file per conversion in the shared layout (history_entry.h),
// written and flushed before the converted file takes the old one's place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/shared/history_entry.h"
#include "platform/windows/folder/replacement.h"

namespace winfolder {

// Conversions are kept (not by a dry run, not by an undo); what is worth saying goes to
// the notes after the end (full screen) or is asked for with HistoryNotKeptWhy (batch).
extern bool KeepHistory;
extern bool TellHistoryInNotes;

// The replacement's two hooks for a file that exists: before the temporary file (whole
// and closed) takes the target's place, and once that has happened or failed.
void HistoryBeforeReplacing(const std::wstring& target, const FileStamp& old, const std::wstring& temporary);
void HistoryAfterReplacing(bool replaced, const std::wstring& target);

// Why the last conversion could not be kept; "" when it was.
std::string HistoryNotKeptWhy();

struct HistoryEntry {
  std::wstring FileName;  // in the history folder
  history::EntryHead Head;
  size_t HeadLength = 0;
};

// The history folder (made: when missing, made); "" with why when there is none.
std::wstring HistoryFolder(bool make, std::string& why);

// Every whole entry, newest first.
std::vector<HistoryEntry> ReadHistory(const std::wstring& folder);

// The bytes from before the entry's conversion, checked against its checksum.
bool OldBytesOf(const std::wstring& folder, const HistoryEntry& entry, std::string& bytes);

bool RemoveHistoryEntry(const std::wstring& folder, const HistoryEntry& entry);

// The file's bytes, their checksum and its stamp (without volume: its volume 0, see
// quick_stamp.h); false when it cannot be read whole.
bool ReadWholeFile(const std::wstring& path, std::string& bytes, uint8_t (&sum)[32], FileStamp& stamp,
                   bool volume = true);

// The newest entry whose conversion wrote exactly this file: the same identity and last
// write, holding exactly the bytes it wrote. anyVolume: on whatever volume.
bool ConversionThatWrote(const std::vector<HistoryEntry>& entries, const FileStamp& stamp, const uint8_t (&sum)[32],
                         HistoryEntry& found, bool anyVolume = false);

// "2026-12-21 14:02", local time.
std::string ConversionTime(const history::EntryHead& head);

}  // namespace winfolder
