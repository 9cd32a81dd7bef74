/*
 * Turns a Windows folder into a list of entries with unique DOS names and keeps it by folder path.
 * ListingOf collects the entries and hands them to AssignDosNames, which names and sorts them;
 * FindDosName depends on that sort for its binary search. Listings are given out as shared
 * pointers to const, so one that a caller holds survives its replacement in the map.
 */
#include "platform/windows/folder/listing.h"

#include "platform/windows/win32.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/windows/folder/dos_errors.h"
#include "platform/windows/windows_backend.h"

namespace winfolder {

namespace {

// Compares the whole array, bytes behind the name's end included, so equal names must be padded
// alike.
int CompareDos(const folder::DosName& a, const folder::DosName& b) {
  return std::memcmp(a.Chars, b.Chars, sizeof a.Chars);
}

// Compares UTF-8 bytes as unsigned values, so the order depends on neither locale nor the order in
// which the volume reports names.
bool HostLess(const ListedEntry& a, const ListedEntry& b) { return a.HostUtf8 < b.HostUtf8; }

constexpr unsigned kEntriesBetweenLongWork = 256;

std::map<std::wstring, std::shared_ptr<const Listing>> listings;
// Incremented before use, so 0 stays the mark of a listing that was not read here; a failed read
// uses up a number too.
uint32_t generations = 0;
bool eachOnce = false;

}  // namespace

std::string ToUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &s[0], n, nullptr, nullptr);
  return s;
}

std::wstring ToWide(const char* utf8, size_t length) {
  if (length == 0) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), &w[0], n);
  return w;
}

void AssignDosNames(std::vector<ListedEntry>& entries) {
  std::map<std::string, size_t> taken;  // DOS name to entry index
  std::vector<size_t> aliased;
  auto key = [](const folder::DosName& d) { return std::string(d.Chars, sizeof d.Chars); };

  // Plain names first, so that no alias can take one.
  for (size_t i = 0; i < entries.size(); ++i) {
    ListedEntry& e = entries[i];
    std::memset(e.Dos.Chars, 0, sizeof e.Dos.Chars);
    const char* host = e.HostUtf8.data();
    size_t length = e.HostUtf8.size();
    if (!folder::IsShortName(host, length)) {
      aliased.push_back(i);
      continue;
    }
    if (folder::IsDeviceName(host, length)) continue;  // stays nameless: dropped
    folder::UpperShortName(host, length, e.Dos);
    auto [at, fresh] = taken.emplace(key(e.Dos), i);
    if (fresh) continue;
    // Equal but for case: the first in byte order keeps the plain name.
    size_t loser = i;
    // README.TXT and readme.txt share one key; R (52h) sorts before r (72h), so README.TXT keeps
    // the plain name whichever was reported first. The map must then point at the keeper, or a
    // third spelling would be compared with the wrong entry.
    if (HostLess(e, entries[at->second])) {
      loser = at->second;
      at->second = i;
    }
    std::memset(entries[loser].Dos.Chars, 0, sizeof(folder::DosName));
    aliased.push_back(loser);
  }

  // Numbers are handed out in this order, so the same set of names gets the same aliases on each
  // read.
  std::sort(aliased.begin(), aliased.end(),
            [&](size_t a, size_t b) { return HostLess(entries[a], entries[b]); });
  std::map<std::string, uint32_t> nextNumber;  // per 6 base characters and the extension
  for (size_t index : aliased) {
    ListedEntry& e = entries[index];
    folder::AliasParts parts;
    folder::MakeAliasParts(e.HostUtf8.data(), e.HostUtf8.size(), parts);
    std::string group(parts.Base, parts.BaseLength < 6 ? parts.BaseLength : 6);
    // Padding keeps base AB with extension C apart from base ABC without one.
    group.resize(6, '\0');
    group.append(parts.Ext, parts.ExtLength);
    uint32_t& next = nextNumber.emplace(group, 1).first->second;
    for (;;) {
      if (!folder::ComposeAlias(parts, next, e.Dos)) {
        std::memset(e.Dos.Chars, 0, sizeof(folder::DosName));  // no number left: dropped
        break;
      }
      // Advanced before the name is tried: if a plain name already holds the alias with number 1,
      // the loop goes on to 2, and the group's next entry starts behind that.
      ++next;
      if (taken.emplace(key(e.Dos), index).second) break;
    }
  }

  // Only now may entries move, since the map and the alias list refer to them by position.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const ListedEntry& e) { return e.Dos.Chars[0] == '\0'; }),
                entries.end());
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return CompareDos(a.Dos, b.Dos) < 0; });
}

int FindDosName(const Listing& listing, const folder::DosName& dos) {
  auto it = std::lower_bound(listing.Entries.begin(), listing.Entries.end(), dos,
                             [](const ListedEntry& e, const folder::DosName& d) { return CompareDos(e.Dos, d) < 0; });
  if (it == listing.Entries.end() || CompareDos(it->Dos, dos) != 0) return -1;
  return static_cast<int>(it - listing.Entries.begin());
}

uint16_t ListingOf(const std::wstring& folder, bool fresh, std::shared_ptr<const Listing>& listing) {
  if (!fresh || eachOnce) {
    auto it = listings.find(folder);
    if (it != listings.end()) {
      listing = it->second;
      return 0;
    }
  }
  auto read = std::make_shared<Listing>();
  read->Folder = folder;
  read->Generation = ++generations;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // A folder without a single entry, not even the dot names, gives an empty listing rather than
    // an error.
    if (e != ERROR_FILE_NOT_FOUND) {
      uint16_t dos = DosErrorFromWindows(e);
      return dos == kFileNotFound ? kPathNotFound : dos;
    }
  } else {
    unsigned seen = 0;
    do {
      if (++seen % kEntriesBetweenLongWork == 0) windows::DuringLongWork();
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      ListedEntry e;
      e.Host = name;
      e.HostUtf8 = ToUtf8(name);
      e.Attributes = found.dwFileAttributes;
      // Widened before the shift: a high half of 1 and a low half of 0 make 4294967296 bytes.
      e.Size = static_cast<uint64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
      e.Written = static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32 |
                  found.ftLastWriteTime.dwLowDateTime;
      read->Entries.push_back(std::move(e));
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  AssignDosNames(read->Entries);
  // Reached only after a successful read, so a failed one leaves the earlier listing in place.
  listings[folder] = read;
  listing = read;
  return 0;
}

// The generation count runs on, so later listings do not repeat the numbers of forgotten ones.
void ForgetListings() { listings.clear(); }

void ListEachFolderOnce(bool once) { eachOnce = once; }

}  // namespace winfolder
