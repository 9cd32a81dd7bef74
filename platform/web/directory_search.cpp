// Find first and find next over a folder's DOS names, in DOS name order; the drive and
// current directory questions.
#include "platform/machine.h"
#include "platform/shared/dos_error_numbers.h"
#include "platform/shared/dos_path_walk.h"
#include "platform/shared/dos_rules.h"
#include "platform/web/folder.h"

namespace {

// The search state in the record's reserved bytes, as DOS keeps its own there.
struct SearchState {
  uint8_t Slot;
  uint32_t Generation;
  uint32_t Position;  // 0 ".", 1 "..", 2 + n the listing's entry n
  uint8_t Attribute;
  char Mask[11];  // FCB form
};
static_assert(1 + 4 + 4 + 1 + 11 <= sizeof(machine::SearchRecord::Reserved), "the search state fits");

void Store(const SearchState& s, machine::SearchRecord& r) {
  uint8_t* p = r.Reserved;
  *p++ = s.Slot;
  __builtin_memcpy(p, &s.Generation, 4), p += 4;
  __builtin_memcpy(p, &s.Position, 4), p += 4;
  *p++ = s.Attribute;
  __builtin_memcpy(p, s.Mask, 11);
}

void Load(const machine::SearchRecord& r, SearchState& s) {
  const uint8_t* p = r.Reserved;
  s.Slot = *p++;
  __builtin_memcpy(&s.Generation, p, 4), p += 4;
  __builtin_memcpy(&s.Position, p, 4), p += 4;
  s.Attribute = *p++;
  __builtin_memcpy(s.Mask, p, 11);
}

// "." and ".." are plain folders; the page cannot tell a folder's time.
dos_entry::EntryInfo FolderInfo() {
  dos_entry::EntryInfo info{dos_entry::kAttrDirectory, 0, 0, 0};
  dos_entry::PackEarliestDosDateTime(info.Date, info.Time);
  return info;
}

uint16_t Step(machine::SearchRecord& record) {
  SearchState s;
  Load(record, s);
  if (s.Slot >= web::kListingSlots) return dos_error_numbers::kNoMoreFiles;
  const web::Listing& l = web::Listings[s.Slot];
  if (!l.InUse || l.Generation != s.Generation) return dos_error_numbers::kNoMoreFiles;
  for (; s.Position < 2 + l.Count; ++s.Position) {
    dos_entry::EntryInfo info;
    const char* name;
    if (s.Position < 2) {
      name = s.Position == 0 ? "." : "..";
      info = FolderInfo();
    } else {
      const web::ListedEntry& e = l.Entries[s.Position - 2];
      name = e.Dos.Chars;
      info = e.Info;
    }
    if (!MatchesFcbMask(s.Mask, name) || !AttributeAllowed(s.Attribute, info.Attribute)) continue;
    ++s.Position;
    dos_entry::FillSearchRecord(record, info, name);
    Store(s, record);
    return 0;
  }
  Store(s, record);
  return dos_error_numbers::kNoMoreFiles;
}

}  // namespace

namespace machine {

uint8_t CurrentDrive() { return 2; }

uint16_t GetCurrentDirectory(uint8_t drive, char (&path)[64]) {
  if (drive != 0 && drive != 3) return dos_error_numbers::kInvalidDrive;
  path[0] = '\0';  // the program never leaves the root of drive C:
  return 0;
}

uint16_t FindFirst(const char* path, uint8_t attribute, SearchRecord& record) {
  web::ResolvedPath resolved;
  if (uint16_t error = web::ResolveDosPath(path, false, resolved)) return error;
  web::Listing* listing;
  if (uint16_t error = web::ListingOf(resolved.Folder, resolved.FolderLength, true, listing)) return error;
  SearchState s{};
  s.Slot = static_cast<uint8_t>(listing - web::Listings);
  s.Generation = listing->Generation;
  s.Position = resolved.Depth > 0 ? 0 : 2;  // the root has no "." and ".."
  s.Attribute = attribute;
  char last[dos_path_walk::kMaxDosPath + 1] = {};
  for (size_t i = 0; i < resolved.LastLength; ++i) last[i] = resolved.Last[i];
  ToFcbName(last, s.Mask);
  Store(s, record);
  return Step(record);
}

uint16_t FindNext(SearchRecord& record) { return Step(record); }

}  // namespace machine
