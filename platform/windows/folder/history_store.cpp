#include "platform/windows/folder/history_store.h"

#include "platform/windows/win32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/shared/sha256.h"
#include "platform/windows/folder/file_handles.h"
#include "platform/windows/folder/link_trust.h"
#include "platform/windows/folder/listing.h"
#include "platform/windows/folder/quick_stamp.h"
#include "platform/windows/folder/state_folder.h"

namespace winfolder {

bool KeepHistory = false;
bool TellHistoryInNotes = false;

namespace {

constexpr const wchar_t* kSuffix = L".nch";

// 100 ns ticks since 1601 and since 1970.
constexpr uint64_t kTicksTo1970 = 116444736000000000ull;

struct Keeping {
  bool Active = false;
  std::wstring Folder, Entry;  // Entry: set once it is written
  uint64_t EntrySize = 0;
  uint64_t Volume = 0;  // the file's, which the new file shares: it takes the old one's place in its folder
  FileStamp Placeholder;  // the identity the entry holds until the file is final
  std::string NotKept;
  bool Repeated = false;
  std::string RepeatedWhen;
} keeping;

std::string lastNotKept;

uint64_t Now() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

bool WriteAll(HANDLE f, const char* bytes, size_t count) {
  while (count > 0) {
    DWORD chunk = count > (1u << 20) ? (1u << 20) : static_cast<DWORD>(count), done = 0;
    if (!WriteFile(f, bytes, chunk, &done, nullptr) || done == 0) return false;
    bytes += done;
    count -= done;
  }
  return true;
}

std::string ErrorWhy(DWORD error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return "the state folder's disk is full";
  return "its entry could not be written to the state folder (Windows error " + std::to_string(error) + ")";
}

// Written whole and flushed under a name of its own, then given the entry's name.
bool WriteEntry(const std::wstring& folder, const std::string& head, const std::string& old, std::wstring& entry) {
  wchar_t name[64];
  swprintf(name, 64, L"\\%020llu-%lu", static_cast<unsigned long long>((Now() - kTicksTo1970) * 100),
           static_cast<unsigned long>(GetCurrentProcessId()));
  std::wstring final = folder + name + kSuffix, part = final + L".part";
  HANDLE f = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(f, head.data(), head.size()) && WriteAll(f, old.data(), old.size()) &&
            FlushFileBuffers(f);
  DWORD error = GetLastError();
  CloseHandle(f);
  ok = ok && MoveFileExW(part.c_str(), final.c_str(), MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    if (GetLastError() != ERROR_SUCCESS && error == ERROR_SUCCESS) error = GetLastError();
    DeleteFileW(part.c_str());
    SetLastError(error);
    return false;
  }
  entry = final;
  return true;
}

// The entries of the history folder as this run knows them: listed at its first
// conversion, then kept up to date with its own, so that a batch lists the folder once
// and not once per file. An entry another run removed meanwhile is simply not there to
// remove; one it added is bounded by that run.
struct KnownEntries {
  std::wstring Folder;
  std::vector<std::pair<std::wstring, uint64_t>> Entries;  // name, size
} known;

void ListEntries(const std::wstring& folder) {
  known.Folder = folder;
  known.Entries.clear();
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"\\*" + kSuffix).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    known.Entries.push_back(
        {found.cFileName, (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow});
  } while (FindNextFileW(h, &found));
  FindClose(h);
  // Parts a stopped run left: a live run holds its part open to no one else.
  h = FindFirstFileW((folder + L"\\*" + kSuffix + L".part").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring part = folder + L"\\" + found.cFileName;
      HANDLE f = CreateFileW(part.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (f == INVALID_HANDLE_VALUE) continue;
      CloseHandle(f);
      DeleteFileW(part.c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
}

// Oldest first out, beyond the bound, once the entry just written is in.
void DropBeyondBound(const std::wstring& folder, const std::wstring& written, uint64_t size) {
  if (known.Folder != folder) {
    ListEntries(folder);  // the entry just written among them
  } else {
    std::wstring name = written.substr(written.find_last_of(L'\\') + 1);
    known.Entries.push_back({name, size});
  }
  auto& entries = known.Entries;
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<uint64_t> sizes;
  for (const auto& e : entries) sizes.push_back(e.second);
  size_t stay = history::EntriesThatStay(sizes.data(), sizes.size());
  for (size_t i = stay; i < entries.size(); ++i) DeleteFileW((folder + L"\\" + entries[i].first).c_str());
  entries.resize(stay);
}

void Forget() { keeping = Keeping(); }

}  // namespace

std::wstring HistoryFolder(bool make, std::string& why) { return StateFolderPart(L"history", make, why); }

bool ReadWholeFile(const std::wstring& path, std::string& bytes, uint8_t (&sum)[32], FileStamp& stamp, bool volume) {
  bytes.clear();
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileType(f) == FILE_TYPE_DISK && (volume ? StampOfHandle(f, stamp) : QuickStampOfHandle(f, 0, stamp));
  static char chunk[65536];
  while (ok) {
    DWORD n = 0;
    if (!ReadFile(f, chunk, sizeof chunk, &n, nullptr)) ok = false;
    else if (n == 0) break;
    else bytes.append(chunk, n);
  }
  CloseHandle(f);
  if (ok) Sha256Of(bytes.data(), bytes.size(), sum);
  return ok;
}

std::vector<HistoryEntry> ReadHistory(const std::wstring& folder) {
  std::vector<HistoryEntry> entries;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"\\*" + kSuffix).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return entries;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    HANDLE f = CreateFileW((folder + L"\\" + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) continue;
    char head[8300];
    DWORD got = 0;
    LARGE_INTEGER size{};
    bool read = GetFileType(f) == FILE_TYPE_DISK && GetFileSizeEx(f, &size) && ReadFile(f, head, sizeof head, &got, nullptr);
    CloseHandle(f);
    HistoryEntry e;
    if (!read || !history::DecodeHead(head, got, e.Head, e.HeadLength)) continue;
    if (static_cast<uint64_t>(size.QuadPart) != e.HeadLength + e.Head.OldSize) continue;  // not whole
    e.FileName = found.cFileName;
    entries.push_back(e);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  // Names begin with the time, fixed width: newest first by name.
  std::sort(entries.begin(), entries.end(),
            [](const HistoryEntry& a, const HistoryEntry& b) { return a.FileName > b.FileName; });
  return entries;
}

bool OldBytesOf(const std::wstring& folder, const HistoryEntry& entry, std::string& bytes) {
  std::string all;
  uint8_t sum[32];
  FileStamp stamp;
  if (!ReadWholeFile(folder + L"\\" + entry.FileName, all, sum, stamp) || all.size() < entry.HeadLength) return false;
  bytes = all.substr(entry.HeadLength);
  Sha256Of(bytes.data(), bytes.size(), sum);
  return bytes.size() == entry.Head.OldSize && std::memcmp(sum, entry.Head.OldSum, 32) == 0;
}

bool RemoveHistoryEntry(const std::wstring& folder, const HistoryEntry& entry) {
  if (folder == known.Folder)
    known.Entries.erase(std::remove_if(known.Entries.begin(), known.Entries.end(),
                                       [&entry](const auto& e) { return e.first == entry.FileName; }),
                        known.Entries.end());
  return DeleteFileW((folder + L"\\" + entry.FileName).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool ConversionThatWrote(const std::vector<HistoryEntry>& entries, const FileStamp& stamp, const uint8_t (&sum)[32],
                         HistoryEntry& found, bool anyVolume) {
  for (const HistoryEntry& e : entries) {
    const history::EntryHead& h = e.Head;
    if ((!anyVolume && h.Device != stamp.Volume) || h.Inode != stamp.Index) continue;
    if (h.ModifiedNs != 0 && static_cast<uint64_t>(h.ModifiedNs) != stamp.LastWrite * 100) continue;
    if (h.NewSize != stamp.Size || std::memcmp(h.NewSum, sum, 32) != 0) continue;
    found = e;
    return true;
  }
  return false;
}

std::string ConversionTime(const history::EntryHead& head) {
  uint64_t ticks = static_cast<uint64_t>(head.Time) * 10000000ull + kTicksTo1970;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME u, local;
  if (!FileTimeToSystemTime(&utc, &u) || !SystemTimeToTzSpecificLocalTime(nullptr, &u, &local)) local = u;
  return history::MinuteText(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute);
}

void HistoryBeforeReplacing(const std::wstring& target, const FileStamp& old, const std::wstring& temporary) {
  Forget();
  if (!KeepHistory) return;
  keeping.Active = true;
  if (old.Size > history::kBytesKept) {
    keeping.NotKept = "it is larger than the history keeps (64 MiB)";
    return;
  }
  history::EntryHead head;
  std::string before, after;
  FileStamp now, temp;
  // The bytes the rewrite itself read and wrote, when they are those of this file as it
  // is now (the replacement has just found it unchanged since it began); else both read.
  RewriteBytes known;
  if (BytesOfRewriteBeingFinished(known) && SameButVolume(known.Read, old) && known.Before->size() == old.Size) {
    before = *known.Before;
    after = *known.After;
    Sha256Of(before.data(), before.size(), head.OldSum);
    Sha256Of(after.data(), after.size(), head.NewSum);
    temp.Volume = old.Volume;  // made in the file's own folder
    temp.Index = known.TemporaryIndex;
  } else if (!ReadWholeFile(target, before, head.OldSum, now) || !SameStamp(now, old) ||
             !ReadWholeFile(temporary, after, head.NewSum, temp)) {
    keeping.NotKept = "its bytes from before could not be read";
    return;
  }
  keeping.Volume = old.Volume;
  std::string why;
  keeping.Folder = HistoryFolder(true, why);
  if (keeping.Folder.empty()) {
    keeping.NotKept = "the state folder is not used: " + why;
    return;
  }
  // Only the full screen says so: the batch refused such a file unless asked to convert it.
  HistoryEntry earlier;
  if (TellHistoryInNotes && ConversionThatWrote(ReadHistory(keeping.Folder), old, head.OldSum, earlier)) {
    keeping.Repeated = true;
    keeping.RepeatedWhen = ConversionTime(earlier.Head);
  }
  head.Time = static_cast<int64_t>((Now() - kTicksTo1970) / 10000000ull);
  head.Device = temp.Volume;  // set again once the file is final
  head.Inode = temp.Index;
  keeping.Placeholder = temp;
  head.ModifiedNs = 0;
  head.OldSize = before.size();
  head.NewSize = after.size();
  head.Fields = history::FieldsChanged(before, after);
  head.Path = ToUtf8(target);
  std::string encoded = history::EncodeHead(head);
  keeping.EntrySize = encoded.size() + before.size();
  if (!WriteEntry(keeping.Folder, encoded, before, keeping.Entry)) keeping.NotKept = ErrorWhy(GetLastError());
}

void HistoryAfterReplacing(bool replaced, const std::wstring& target) {
  if (!keeping.Active) return;
  if (!replaced) {
    if (!keeping.Entry.empty()) DeleteFileW(keeping.Entry.c_str());
    Forget();
    return;
  }
  FileStamp now;
  if (!keeping.Entry.empty() && QuickStampOf(target, keeping.Volume, now)) {
    // The file as it now is: a rewrite in place kept its identity, a replacement may not.
    std::string identity = history::EncodeIdentity(now.Volume, now.Index, static_cast<int64_t>(now.LastWrite * 100));
    HANDLE f = CreateFileW(keeping.Entry.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(history::kIdentityAt);
    if (f != INVALID_HANDLE_VALUE) {
      // Flushed only when the entry named another file until now (a rewrite in place keeps
      // the old identity): a replaced file is the temporary one, which the entry already
      // names, and its time only makes a later match stricter.
      bool named = SameFile(now, keeping.Placeholder);
      if (SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && WriteAll(f, identity.data(), identity.size()) && !named)
        FlushFileBuffers(f);
      CloseHandle(f);
    }
  }
  if (!keeping.Entry.empty()) DropBeyondBound(keeping.Folder, keeping.Entry, keeping.EntrySize);
  lastNotKept = keeping.NotKept;
  if (TellHistoryInNotes) {
    std::string path = ShownPath(target);
    if (!keeping.NotKept.empty())
      NoteForUser("nameconv: " + path + " was converted, but it cannot be undone: " + keeping.NotKept);
    if (keeping.Repeated)
      NoteForUser("nameconv: " + path + " had been converted before, on " + keeping.RepeatedWhen +
                  "; nameconv --undo " + path + " puts back what it was before this conversion");
  }
  Forget();
}

std::string HistoryNotKeptWhy() {
  std::string why = lastNotKept;
  lastNotKept.clear();
  return why;
}

}  // namespace winfolder
