// Find first and find next over a folder's DOS names, in DOS name order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/shared/dos_rules.h"
#include "platform/host/folder/dos_errors.h"
#include "platform/host/folder/dos_paths.h"
#include "platform/host/folder/entry_info.h"
#include "platform/host/folder/entry_stats.h"
#include "platform/host/folder/folder_views.h"
#include "platform/host/folder/link_trust.h"
#include "platform/host/host.h"
#include "platform/machine.h"

namespace folder {

namespace {

// The search state in the record's reserved bytes, as DOS keeps its own there.
struct SearchState {
  uint8_t Slot;
  uint32_t Generation;
  uint32_t Position;  // 0 ".", 1 "..", 2 + n the view's entry n
  uint8_t Attribute;
  char Mask[11];      // FCB form
};
constexpr size_t kStateBytes = 1 + 4 + 4 + 1 + 11;
static_assert(kStateBytes <= sizeof(machine::SearchRecord::Reserved), "the search state fits DOS's reserved bytes");

void Store(const SearchState& s, machine::SearchRecord& r) {
  uint8_t* p = r.Reserved;
  *p++ = s.Slot;
  std::memcpy(p, &s.Generation, 4), p += 4;
  std::memcpy(p, &s.Position, 4), p += 4;
  *p++ = s.Attribute;
  std::memcpy(p, s.Mask, 11);
}

void Load(const machine::SearchRecord& r, SearchState& s) {
  const uint8_t* p = r.Reserved;
  s.Slot = *p++;
  std::memcpy(&s.Generation, p, 4), p += 4;
  std::memcpy(&s.Position, p, 4), p += 4;
  s.Attribute = *p++;
  std::memcpy(s.Mask, p, 11);
}

// The same test for a table's DOS name, which is upper case and free of wildcards
// already: it runs for every name of the folder in every search.
bool MaskMatches(const char (&mask)[11], const DosName& dos) {
  const char* p = dos.Chars;
  int i = 0;
  for (; i < 8 && *p != '.' && *p != '\0'; ++i, ++p)
    if (mask[i] != '?' && mask[i] != *p) return false;
  for (; i < 8; ++i)
    if (mask[i] != '?' && mask[i] != ' ') return false;
  if (*p == '.') ++p;
  for (; i < 11 && *p != '\0'; ++i, ++p)
    if (mask[i] != '?' && mask[i] != *p) return false;
  for (; i < 11; ++i)
    if (mask[i] != '?' && mask[i] != ' ') return false;
  return true;
}

enum class Verdict { NotFound, Found, AskTheDisk };

// What the name and the file type readdir gave decide about entry e alone; Found fills
// info.
Verdict ByNameAndKind(const FolderView& v, const NameEntry& e, uint8_t requested, EntryInfo& info) {
  bool dotName = HostName(v.Names, e)[0] == '.';
  uint8_t hidden = dotName ? kAttrHidden : 0;
  if (e.Kind == DT_DIR && !AttributeAllowed(requested, kAttrDirectory | hidden)) return Verdict::NotFound;
  if (e.Kind == DT_REG) {
    if (!AttributeAllowed(requested, kAttrArchive | hidden)) return Verdict::NotFound;
    if (requested == kAttrDirectory) {
      // A search for folders: its callers keep only the folders, so the files it must
      // return go without their size, date and read-only bit rather than cost a stat
      // each (that would double the time to list a large folder).
      info.Attribute = kAttrArchive | hidden;
      info.Time = 0;
      info.Date = 0;
      info.Size = 0;
      return Verdict::Found;
    }
  }
  return Verdict::AskTheDisk;
}

// The rest, from what the disk said of the entry.
bool ByStat(const FolderView& v, const NameEntry& e, uint8_t requested, const EntryStat& st, EntryInfo& info) {
  const char* host = HostName(v.Names, e);
  if (!st.Found) return false;  // gone, a broken link, or neither file nor folder
  if (st.Folder && e.Kind != DT_DIR && FolderLinkLeavesDrive(v.Fd, host)) return false;
  DescribeEntry(st, host[0] == '.', v.ReadOnlyFileSystem, info);
  // A file reached through a link that no write may go through is read-only here.
  if (!st.Folder && e.Kind != DT_REG && WriteRefusedThroughLink(v.Fd, host)) info.Attribute |= kAttrReadOnly;
  return AttributeAllowed(requested, info.Attribute);
}

// The stats of the entries from First on that the search with this mask and attribute
// asks about, taken together: a large folder's listing is nearly all stats.
struct StatBatch {
  uint8_t Slot = 0xFF;
  uint32_t Generation = 0;
  uint32_t First = 0, End = 0;  // entries First to End - 1 of the view
  uint8_t Attribute = 0;
  char Mask[11] = {};
  uint16_t Index[kStatBatch];   // an entry's place in Stats, by its place after First
  EntryStat Stats[kStatBatch];
  const char* Names[kStatBatch];
};
StatBatch batch;

constexpr uint16_t kNotAsked = 0xFFFF;

// The stat of entry n of the view, for the search s; the batch from n on is asked for
// when this one does not hold it.
const EntryStat& StatFor(const FolderView& v, const SearchState& s, uint32_t n) {
  bool same = batch.Slot == s.Slot && batch.Generation == v.Generation && batch.Attribute == s.Attribute &&
              std::memcmp(batch.Mask, s.Mask, 11) == 0 && n >= batch.First && n < batch.End &&
              batch.Index[n - batch.First] != kNotAsked;
  if (!same) {
    batch.Slot = s.Slot;
    batch.Generation = v.Generation;
    batch.Attribute = s.Attribute;
    std::memcpy(batch.Mask, s.Mask, 11);
    batch.First = n;
    batch.End = n + kStatBatch < v.Names.Count ? n + kStatBatch : v.Names.Count;
    // A mask without wildcards has the one name it matches: nothing after it to ask for.
    if (std::memchr(s.Mask, '?', sizeof s.Mask) == nullptr) batch.End = n + 1;
    uint32_t count = 0;
    for (uint32_t i = n; i < batch.End; ++i) {
      const NameEntry& e = v.Names.Entries[i];
      EntryInfo ignored;
      bool asks = i == n || (MaskMatches(s.Mask, e.Dos) && ByNameAndKind(v, e, s.Attribute, ignored) == Verdict::AskTheDisk);
      batch.Index[i - n] = asks ? static_cast<uint16_t>(count) : kNotAsked;
      if (asks) batch.Names[count++] = HostName(v.Names, e);
    }
    StatEntries(v.Fd, batch.Names, count, batch.Stats);
  }
  return batch.Stats[batch.Index[n - batch.First]];
}

// Whether entry n of the view is found by the search; info is filled when it is. The
// name decides first, then the file type readdir gave; only an entry that may be
// returned is asked about on disk.
bool Describe(const FolderView& v, const SearchState& s, uint32_t n, EntryInfo& info) {
  const NameEntry& e = v.Names.Entries[n];
  switch (ByNameAndKind(v, e, s.Attribute, info)) {
    case Verdict::NotFound: return false;
    case Verdict::Found: return true;
    case Verdict::AskTheDisk: break;
  }
  return ByStat(v, e, s.Attribute, StatFor(v, s, n), info);
}

// Entries looked at since the screen was last given a chance to keep up.
unsigned examinedSinceLongWork = 0;

uint16_t Step(machine::SearchRecord& record) {
  SearchState s;
  Load(record, s);
  if (s.Slot >= kViewSlots) return kNoMoreFiles;
  const FolderView& v = Views[s.Slot];
  if (!v.InUse || v.Generation != s.Generation) return kNoMoreFiles;
  for (; s.Position < 2 + v.Names.Count; ++s.Position) {
    if (++examinedSinceLongWork % kEntriesBetweenLongWork == 0) host::DuringLongWork();
    EntryInfo info;
    const char* name;
    if (s.Position < 2) {
      name = s.Position == 0 ? "." : "..";
      info = s.Position == 0 ? v.Dot : v.DotDot;
      if (!MatchesFcbMask(s.Mask, name) || !AttributeAllowed(s.Attribute, info.Attribute)) continue;
    } else {
      const NameEntry& e = v.Names.Entries[s.Position - 2];
      name = e.Dos.Chars;
      if (!MaskMatches(s.Mask, e.Dos) || !Describe(v, s, s.Position - 2, info)) continue;
    }
    ++s.Position;
    dos_entry::FillSearchRecord(record, info, name);
    Store(s, record);
    return 0;
  }
  Store(s, record);
  return kNoMoreFiles;
}

void DescribeFolder(int fd, EntryInfo& info) {
  struct stat st;
  if (fstat(fd, &st) == 0) {
    DescribeEntry(st, false, false, info);
  } else {
    info = EntryInfo{kAttrDirectory, 0, (1 << 5) | 1, 0};
  }
  info.Attribute = kAttrDirectory;  // "." and ".." are plain folders, whatever their names
}

}  // namespace

}  // namespace folder

uint8_t machine::CurrentDrive() { return 2; }

uint16_t machine::GetCurrentDirectory(uint8_t drive, char (&path)[64]) {
  if (drive != 0 && drive != 3) return folder::kInvalidDrive;
  if (folder::RootFd < 0) return folder::kInvalidDrive;
  path[0] = '\0';  // the program never leaves the root of drive C:
  return 0;
}

uint16_t machine::FindFirst(const char* path, uint8_t attribute, SearchRecord& record) {
  using namespace folder;
  ForgetPackedTimes();
  batch.Slot = 0xFF;  // each search asks the disk anew
  ForgetLinkRefusal();
  DosPath parsed;
  if (uint16_t e = ParseDosPath(path, parsed)) return e;
  int fd, parentFd;
  if (uint16_t e = OpenPathFolder(parsed, fd, parentFd)) return e;
  FolderView* view;
  uint16_t error;
  // One exact name needs no pass over the folder (a batch asks for each of its files, in
  // a folder that each rewrite changes): its entry as a path lookup finds it, the earlier
  // view first, and the search ends there.
  DosName exact;
  bool plain = parsed.LastLength > 0 && parsed.Last[0] != '.' &&
               std::memchr(parsed.Last, '?', parsed.LastLength) == nullptr &&
               std::memchr(parsed.Last, '*', parsed.LastLength) == nullptr &&
               NormalizeDosComponent(parsed.Last, parsed.LastLength, exact);
  int32_t index = plain ? LookUpName(fd, exact, view, error) : -1;
  if (plain && error == 0 && index >= 0) {
    SearchState s{};
    s.Slot = static_cast<uint8_t>(view - Views);
    s.Generation = view->Generation;
    s.Position = 2 + static_cast<uint32_t>(index);
    s.Attribute = attribute;
    ToFcbName(exact.Chars, s.Mask);
    Store(s, record);
    error = Step(record);
    Load(record, s);
    s.Position = 2 + view->Names.Count;
    Store(s, record);
    close(fd);
    if (parentFd >= 0) close(parentFd);
    return error;
  }
  error = ViewOfFolder(fd, true, view);
  if (error == 0) {
    SearchState s{};
    s.Slot = static_cast<uint8_t>(view - Views);
    s.Generation = view->Generation;
    s.Position = parsed.FolderCount > 0 ? 0 : 2;  // the root has no "." and ".."
    s.Attribute = attribute;
    char last[kMaxDosPath + 1] = {};
    bool fits = parsed.LastLength < sizeof last;
    if (fits) std::memcpy(last, parsed.Last, parsed.LastLength);
    ToFcbName(last, s.Mask);
    if (parsed.FolderCount > 0) {
      DescribeFolder(fd, view->Dot);
      DescribeFolder(parentFd, view->DotDot);
    }
    Store(s, record);
    error = fits ? Step(record) : kNoMoreFiles;
  }
  close(fd);
  if (parentFd >= 0) close(parentFd);
  return error;
}

uint16_t machine::FindNext(SearchRecord& record) { return folder::Step(record); }
