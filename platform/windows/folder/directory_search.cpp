// Find first and find next over a folder's DOS names, in DOS name order.
#include "platform/windows/win32.h"

#include <cstring>
#include <memory>

#include "platform/machine.h"
#include "platform/shared/dos_rules.h"
#include "platform/windows/folder/dos_errors.h"
#include "platform/windows/folder/dos_paths.h"
#include "platform/windows/folder/link_trust.h"
#include "platform/windows/folder/entry_info.h"
#include "platform/windows/folder/listing.h"
#include "platform/windows/windows_backend.h"

namespace winfolder {

namespace {

// Searches still going, each behind a serial number that the record keeps.
struct Search {
  // 0 marks a slot no search has used yet; FindFirst gives out serials from 1 up.
  uint32_t Serial = 0;
  // The search holds its own reference, so FindNext keeps walking the listing FindFirst got, even
  // when the folder has been read anew since.
  std::shared_ptr<const Listing> Entries;
  EntryInfo Dot{}, DotDot{};
};
// A serial's slot is its remainder by 16, so serial 17 takes over the slot of serial 1. The older
// search then ends with kNoMoreFiles at its next step, since its record's serial no longer matches
// the slot's.
constexpr uint32_t kSearches = 16;
Search searches[kSearches];
uint32_t serials = 0;

// The search state in the record's reserved bytes, as DOS keeps its own there.
struct SearchState {
  uint32_t Serial;
  uint32_t Position;  // 0 ".", 1 "..", 2 + n the listing's entry n
  uint8_t Attribute;
  char Mask[11];  // FCB form
};
static_assert(4 + 4 + 1 + 11 <= sizeof(machine::SearchRecord::Reserved), "the search state fits DOS's reserved bytes");

// Bytes 0-3 hold the serial, 4-7 the position, 8 the attribute and 9-19 the mask. Load must read
// the same offsets.
void Store(const SearchState& s, machine::SearchRecord& r) {
  std::memcpy(r.Reserved, &s.Serial, 4);
  std::memcpy(r.Reserved + 4, &s.Position, 4);
  r.Reserved[8] = s.Attribute;
  std::memcpy(r.Reserved + 9, s.Mask, 11);
}

void Load(const machine::SearchRecord& r, SearchState& s) {
  std::memcpy(&s.Serial, r.Reserved, 4);
  std::memcpy(&s.Position, r.Reserved + 4, 4);
  s.Attribute = r.Reserved[8];
  std::memcpy(s.Mask, r.Reserved + 9, 11);
}

EntryInfo Describe(const ListedEntry& e) {
  EntryInfo info;
  info.Attribute = DosAttribute(e.Attributes);
  // Reads the attribute set just above: the directory bit makes the size 0.
  info.Size = DosSize(e.Size, info.Attribute & kAttrDirectory);
  PackDosDateTime(e.Written, info.Date, info.Time);
  return info;
}

// "." and ".." are plain folders, with the dates of the folders they stand for.
EntryInfo DescribeFolder(const std::wstring& path) {
  // The date starts as 1980-01-01 (year 0, month 1, day 1 make 21h) and stays so if the folder's
  // times cannot be read.
  EntryInfo info{kAttrDirectory, 0, (1 << 5) | 1, 0};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    PackDosDateTime(static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
                        data.ftLastWriteTime.dwLowDateTime,
                    info.Date, info.Time);
  return info;
}

unsigned examinedSinceLongWork = 0;

// Goes on from the position in the record to the next entry that passes mask, link and attribute
// tests. FindFirst and FindNext both end here, so a search's progress lives in the caller's
// record, not in the slot.
uint16_t Step(machine::SearchRecord& record) {
  SearchState s;
  Load(record, s);
  Search& search = searches[s.Serial % kSearches];
  // The test for 0 matters for a zeroed record: its serial would equal that of slot 0 while that
  // slot is unused.
  if (search.Serial != s.Serial || s.Serial == 0 || !search.Entries) return kNoMoreFiles;
  const Listing& listing = *search.Entries;
  for (; s.Position < 2 + listing.Entries.size(); ++s.Position) {
    // The count runs on across calls, so a long row of short searches also gets its turn at every
    // 256th entry.
    if (++examinedSinceLongWork % 256 == 0) windows::DuringLongWork();
    EntryInfo info;
    const char* name;
    if (s.Position < 2) {
      name = s.Position == 0 ? "." : "..";
      info = s.Position == 0 ? search.Dot : search.DotDot;
      if (!MatchesFcbMask(s.Mask, name)) continue;
    } else {
      const ListedEntry& e = listing.Entries[s.Position - 2];
      name = e.Dos.Chars;
      if (!MatchesFcbMask(s.Mask, name)) continue;
      constexpr uint32_t kFolderLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
      // Asked only after the mask has matched, and only of folders that are links. One that leads
      // off the drive is passed over as if it were not there.
      if ((e.Attributes & kFolderLink) == kFolderLink && FolderLinkLeavesDrive(listing.Folder + L"\\" + e.Host))
        continue;
      info = Describe(e);
    }
    if (!AttributeAllowed(s.Attribute, info.Attribute)) continue;
    // The return below skips the loop's own increment; without this one FindNext would report the
    // same entry again.
    ++s.Position;
    dos_entry::FillSearchRecord(record, info, name);
    Store(s, record);
    return 0;
  }
  // Keeps the end position, so a further FindNext stops at once.
  Store(s, record);
  return kNoMoreFiles;
}

}  // namespace

}  // namespace winfolder

uint8_t machine::CurrentDrive() { return 2; }

// Drives count from 1 here, with 0 for the current one, so C: is 3, while CurrentDrive counts from
// 0 and gives 2.
uint16_t machine::GetCurrentDirectory(uint8_t drive, char (&path)[64]) {
  if (drive != 0 && drive != 3) return winfolder::kInvalidDrive;
  if (winfolder::Root.empty()) return winfolder::kInvalidDrive;
  path[0] = '\0';  // the program never leaves the root of drive C:
  return 0;
}

uint16_t machine::FindFirst(const char* path, uint8_t attribute, SearchRecord& record) {
  using namespace winfolder;
  ResolvedFolder folder;
  if (uint16_t e = ResolveFolder(path, folder)) return e;
  std::shared_ptr<const Listing> listing;
  // Asks for a fresh reading, so that a new search sees the folder as it is now.
  if (uint16_t e = ListingOf(folder.Host, true, listing)) return e;
  uint32_t serial = ++serials;
  // After the counter wraps, 0 is skipped because Step takes it for no search.
  if (serial == 0) serial = ++serials;
  Search& search = searches[serial % kSearches];
  search.Serial = serial;
  search.Entries = listing;
  SearchState s{};
  s.Serial = serial;
  s.Position = folder.Depth > 0 ? 0 : 2;  // the root has no "." and ".."
  s.Attribute = attribute;
  char last[128] = {};
  // At most 127 characters fit, which leaves the zero that ends the string.
  bool fits = folder.LastLength < sizeof last;
  if (fits) std::memcpy(last, folder.Last, folder.LastLength);
  ToFcbName(last, s.Mask);
  // In the root both descriptions may be left from the slot's earlier search, but the position
  // starts at 2 and Step does not reach them.
  if (folder.Depth > 0) {
    search.Dot = DescribeFolder(folder.Host);
    search.DotDot = DescribeFolder(folder.Parent);
  }
  Store(s, record);
  return fits ? Step(record) : kNoMoreFiles;
}

uint16_t machine::FindNext(SearchRecord& record) { return winfolder::Step(record); }
