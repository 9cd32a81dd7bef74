// Rewriting a file without ever losing it. "Create" on a file prepares a temporary file
// in the same folder, delete-pending while it is written; writes go there; "close"
// flushes it and puts it in the old one's place (ReplaceFileW, which keeps attributes
// and security; else MoveFileExW with replace and write-through). A file with more than
// one hard link keeps its identity: its old bytes are saved to a journal beside it, it is
// rewritten in place, and the journal is removed; a journal left by a run cut short is
// played back before the file is next opened. Anything that fails before the new file is
// whole leaves the old one. The phases, the choice of way and the order of the steps are
// the shared rewrite's (platform/shared/rewrite_steps.h); these are its Windows calls,
// with the journal beside the file ("<name>.ncj") as what finds it again.
#pragma once
#include "platform/windows/win32.h"

#include <cstdint>
#include <string>

namespace winfolder {

// A file as it was when looked at: another program's bytes written since (the game
// saving it, an editor) must never be written over.
struct FileStamp {
  uint64_t Volume = 0, Index = 0;  // its identity
  uint64_t Size = 0, LastWrite = 0;
  uint32_t Links = 0;
};
bool StampOf(const std::wstring& path, FileStamp& stamp);  // false with the last error set
bool StampOfHandle(HANDLE file, FileStamp& stamp);
inline bool SameFile(const FileStamp& a, const FileStamp& b) { return a.Volume == b.Volume && a.Index == b.Index; }
inline bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return SameFile(a, b) && a.Size == b.Size && a.LastWrite == b.LastWrite && a.Links == b.Links;
}

// Starts a rewrite of target (exists: whether there is a file now; attribute: DOS's
// for a new file). 0 and the index and handle of the temporary file, or a DOS error.
uint16_t BeginReplacement(const std::wstring& target, bool exists, uint16_t attribute, int& index,
                          HANDLE& file);

// A write to the temporary file failed (or the disk was full): close will not replace.
void NoteWriteFailure(int index, uint16_t error);

// Makes the new file the file: 0, or the DOS error with the old file left as it was.
uint16_t FinishReplacement(int index);

// Removes the temporary file; the old file stays as it was.
void AbandonReplacement(int index);
void AbandonAllReplacements();

// Plays back the journal of a rewrite in place cut short, so that the file is whole
// (its old bytes). False when a journal is there that cannot be played back, or, in a
// dry run, one that a real run would play back or remove (the file is then not used).
bool PlayBackJournal(const std::wstring& target);

// The journal's name beside its file.
std::wstring JournalOf(const std::wstring& target);

// Tests: the nth step of a rewrite from now (1: the next) fails with the Windows error
// given, as if the system had refused it. 0: no failure. The steps are the Win32 calls
// that create, write, flush, close, rename and remove files.
void InjectFailure(unsigned nth, uint32_t error);
// As the error: the process ends at that step instead (exit code 0xC000013A), as if killed.
constexpr uint32_t kEndTheRun = 0xFFFFFFFFu;
// True (with the error set as last error) when this step is the one to fail.
bool InjectedFailure();
// Steps taken since InjectFailure was last called.
unsigned StepsTaken();

}  // namespace winfolder
