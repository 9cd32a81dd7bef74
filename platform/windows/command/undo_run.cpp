// An undo is a rewrite like a conversion: the file's folder becomes drive C:, and the
// old bytes go through its safe replacement. Only afterwards is the entry removed, so a
// stop at any point leaves the file as it was or put back, and the entry still names
// what it can undo; an entry whose old bytes the file holds already is one whose undo
// was stopped before its entry went, and is dropped.
#include "platform/windows/command/undo_run.h"

#include "platform/windows/win32.h"

#include <map>
#include <memory>

#include "app/batch_convert.h"
#include "platform/machine.h"
#include "platform/shared/batch_lines.h"
#include "platform/shared/drive_rewrite.h"
#include "platform/shared/history_choice.h"
#include "platform/shared/history_lines.h"
#include "platform/windows/command/full_path.h"
#include "platform/windows/command/launch_checks.h"
#include "platform/windows/command/standard_streams.h"
#include "platform/windows/folder/dos_paths.h"
#include "platform/windows/folder/history_store.h"
#include "platform/windows/folder/link_trust.h"
#include "platform/windows/folder/listing.h"
#include "platform/windows/windows_backend.h"

namespace wincli {

bool ConvertAgain = false;

namespace {

using winfolder::HistoryEntry;

std::string ErrorText(uint16_t e) { return std::string(BatchOutcomeText(e)) + " (error " + std::to_string(e) + ")"; }

// The file as the undo sees it: its DOS name on drive C: (its folder), where it lies,
// its stamp and bytes.
struct Target {
  std::string Dos;
  std::wstring Host;
  winfolder::FileStamp Stamp;
  std::string Bytes;
  uint8_t Sum[32] = {};
};

std::string Find(const std::wstring& given, Target& t) {
  std::wstring full = FullPath(given);
  DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return WindowsErrorText(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder, not a roster file";
  size_t separator = full.find_last_of(L"\\/");
  std::wstring folder = full.substr(0, separator), leaf = full.substr(separator + 1);
  if (!windows::StartFolder(folder.c_str())) return "its folder cannot be used as drive C:";
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(full.c_str(), &found);  // the name as the volume has it
  if (h == INVALID_HANDLE_VALUE) return WindowsErrorText(GetLastError());
  FindClose(h);
  std::shared_ptr<const winfolder::Listing> listing;
  if (uint16_t e = winfolder::ListingOf(winfolder::Root + L"\\", true, listing)) return ErrorText(e);
  for (const winfolder::ListedEntry& e : listing->Entries)
    if (e.Host == found.cFileName) t.Dos = e.Dos.Chars;
  if (t.Dos.empty()) return "the name has no DOS name on drive C:";
  bool exists = false;
  winfolder::ListedEntry entry;
  if (uint16_t e = winfolder::ResolveFinal(t.Dos.c_str(), t.Host, exists, entry)) return ErrorText(e);
  if (!exists) return "a link that is not followed out of its folder";
  if (!winfolder::ReadWholeFile(t.Host, t.Bytes, t.Sum, t.Stamp)) return WindowsErrorText(GetLastError());
  return "";
}

bool IsOf(const HistoryEntry& e, const Target& t) {
  return e.Head.Path == winfolder::ToUtf8(t.Host) || (e.Head.Device == t.Stamp.Volume && e.Head.Inode == t.Stamp.Index);
}

// The old bytes through drive C:'s safe replacement, when the file is still as read
// (the replacement keeps what it finds at its start; the file was read before).
const Target* putting = nullptr;
bool StillAsRead() {
  winfolder::FileStamp now;
  return winfolder::StampOf(putting->Host, now) && winfolder::SameStamp(now, putting->Stamp);
}
uint16_t PutBack(const Target& t, const std::string& old) {
  putting = &t;
  return RewriteThroughDrive(t.Dos.c_str(), old, windows::AbandonPendingReplacements, StillAsRead);
}

std::string UndoOne(const NamedFile& file, bool dry) {
  std::string label = batch_lines::Shown(file.Label);
  Target t;
  std::string why = Find(file.Path, t);
  if (!why.empty()) return history_lines::NotUndoneLine(label, why, dry);
  std::wstring folder = winfolder::HistoryFolder(false, why);
  if (folder.empty()) return history_lines::NotUndoneLine(label, "no history: " + why, dry);
  std::vector<HistoryEntry> all = winfolder::ReadHistory(folder), mine;
  std::vector<const history::EntryHead*> heads;
  for (const HistoryEntry& e : all)
    if (IsOf(e, t)) mine.push_back(e);
  for (const HistoryEntry& e : mine) heads.push_back(&e.Head);
  history::UndoChoice choice = history::ChooseUndo(heads, t.Bytes.size(), t.Sum);
  std::string line, old;
  if (choice.What == history::UndoChoice::Pick::ChangedSince) {
    line = history_lines::NotUndoneLine(
        label, "it changed since its conversion of " + winfolder::ConversionTime(mine[choice.Index].Head) +
                   "; it stays as it is", dry);
  } else if (choice.What == history::UndoChoice::Pick::NoEntry) {
    line = history_lines::NotUndoneLine(label, "no conversion of it is in the history", dry);
  } else if (!winfolder::OldBytesOf(folder, mine[choice.Index], old)) {
    line = history_lines::NotUndoneLine(label, "its entry in the history is damaged; it stays as it is", dry);
  } else if (dry) {
    line = history_lines::UndoneLine(label, winfolder::ConversionTime(mine[choice.Index].Head),
                                     mine[choice.Index].Head.Fields, true);
  } else if (uint16_t e = PutBack(t, old)) {
    line = history_lines::NotUndoneLine(label, ErrorText(e), false);
  } else {
    choice.Spent.push_back(choice.Index);
    line = history_lines::UndoneLine(label, winfolder::ConversionTime(mine[choice.Index].Head),
                                     mine[choice.Index].Head.Fields, false);
  }
  if (!dry)
    for (size_t i : choice.Spent) winfolder::RemoveHistoryEntry(folder, mine[i]);
  return line;
}

}  // namespace

int UndoFiles(const std::vector<NamedFile>& files, bool dry) {
  windows::SetDryRun(dry);
  winfolder::KeepHistory = false;  // an undo is no conversion to keep
  bool all = true;
  for (const NamedFile& file : files) {
    std::string line = UndoOne(file, dry);
    all = all && line.find(dry ? ": would be put back" : ": undone: ") != std::string::npos;
    std::string notes = winfolder::TakeLinkNotes();
    if (!notes.empty()) Say(Stream::Error, notes);
    Say(Stream::Output, line);
  }
  return all ? 0 : 1;
}

int ListHistory(const std::vector<NamedFile>& files) {
  std::string why;
  std::wstring folder = winfolder::HistoryFolder(false, why);
  if (folder.empty()) {
    Say(Stream::Output, "nameconv: no history: " + why + "\n");
    return 0;
  }
  std::vector<HistoryEntry> entries = winfolder::ReadHistory(folder);
  // The files asked about: by their full path and by their identity.
  std::vector<std::string> wanted;
  std::vector<winfolder::FileStamp> wantedIds;
  for (const NamedFile& f : files) {
    wanted.push_back(winfolder::ToUtf8(FullPath(f.Path)));
    winfolder::FileStamp st;
    if (winfolder::StampOf(FullPath(f.Path), st)) wantedIds.push_back(st);
  }
  std::map<std::string, std::unique_ptr<history::StandingWalk>> walks;
  std::string out;
  for (const HistoryEntry& e : entries) {
    bool shown = files.empty();
    for (const std::string& w : wanted) shown = shown || w == e.Head.Path;
    for (const winfolder::FileStamp& id : wantedIds)
      shown = shown || (id.Volume == e.Head.Device && id.Index == e.Head.Inode);
    std::unique_ptr<history::StandingWalk>& walk = walks[e.Head.Path];
    if (!walk) {
      std::string bytes;
      uint8_t sum[32] = {};
      winfolder::FileStamp stamp;
      bool gone = !winfolder::ReadWholeFile(winfolder::ToWide(e.Head.Path.data(), e.Head.Path.size()), bytes, sum, stamp);
      walk.reset(new history::StandingWalk(gone, bytes.size(), sum));
    }
    history_lines::Standing standing = walk->Next(e.Head);
    if (shown) out += history_lines::HistoryLine(winfolder::ConversionTime(e.Head), e.Head.Path, e.Head.Fields, standing);
  }
  if (out.empty())
    out = files.empty() ? "nameconv: the history is empty\n" : "nameconv: no conversion of these files is in the history\n";
  Say(Stream::Output, out);
  return 0;
}

namespace {

// Read once for the whole batch: it changes only by the batch's own conversions.
const std::vector<HistoryEntry>& KeptConversions() {
  static bool read = false;
  static std::vector<HistoryEntry> entries;
  if (!read) {
    read = true;
    std::string why;
    std::wstring folder = winfolder::HistoryFolder(false, why);
    if (!folder.empty()) entries = winfolder::ReadHistory(folder);
  }
  return entries;
}

}  // namespace

bool ConversionsToCompare() { return !ConvertAgain && !KeptConversions().empty(); }

bool MayBeConvertedBefore(const winfolder::FileStamp& stamp, const uint8_t (&sum)[32]) {
  HistoryEntry found;
  return ConversionsToCompare() && winfolder::ConversionThatWrote(KeptConversions(), stamp, sum, found, true);
}

std::string ConvertedBeforeLine(const std::string& label, const winfolder::FileStamp& stamp,
                                const uint8_t (&sum)[32], bool dry) {
  HistoryEntry found;
  if (!ConversionsToCompare() || !winfolder::ConversionThatWrote(KeptConversions(), stamp, sum, found)) return "";
  return history_lines::AlreadyConvertedLine(label, winfolder::ConversionTime(found.Head), dry);
}

}  // namespace wincli
