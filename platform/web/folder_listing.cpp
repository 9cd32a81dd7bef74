// Folder listings as the page's script reads them, kept in a few slots.
#include "platform/web/arena.h"
#include "platform/web/folder.h"
#include "platform/web/imports.h"
#include "platform/web/web_pc.h"
#include "platform/shared/dos_error_numbers.h"

namespace web {

// A listing's entries and names live in blocks that Free gives back, so a ListedEntry pointer
// lasts only until its slot is freed by a fresh reading, reuse or memory shortage.
Listing Listings[kListingSlots];

namespace {

constexpr uint32_t kBackendHeap = 8u << 20;
alignas(8) uint8_t backendBytes[kBackendHeap];
Arena backend;
uint32_t generation = 0, useCounter = 0;

// One entry as the page encodes it: kind (1 file, 2 folder), flags (bit 0 read-only),
// size (4 bytes, little-endian), year (2), month, day, hour, minute, second, the name's
// length and its UTF-8 bytes.
constexpr uint32_t kFixedBytes = 14;

// The top byte is widened before its shift, since a value of 0x80 or more would otherwise reach
// the sign bit of an int.
uint32_t Word32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

// Steps over 14 fixed bytes plus each name. With names of 5 and 3 bytes, n is 36 and the steps go
// 0, 19, 36, giving 2. Decode may store fewer but not more, so this count is enough for the block.
uint32_t CountEntries(const uint8_t* bytes, uint32_t n) {
  uint32_t entries = 0;
  for (uint32_t at = 0; at + kFixedBytes <= n; at += kFixedBytes + bytes[at + kFixedBytes - 1]) ++entries;
  return entries;
}

void Decode(Listing& l) {
  l.Count = 0;
  for (uint32_t at = 0; at + kFixedBytes <= l.ByteCount;) {
    const uint8_t* p = l.Bytes + at;
    const uint8_t length = p[kFixedBytes - 1];
    at += kFixedBytes + length;
    // A name that runs past the end, or an empty one, ends the decoding; the entries before it
    // stay.
    if (at > l.ByteCount || length == 0) break;
    ListedEntry& e = l.Entries[l.Count++];
    e.Host = reinterpret_cast<const char*>(p + kFixedBytes);
    e.HostLength = length;
    const bool folder = p[0] == 2;
    const uint8_t hidden = e.Host[0] == '.' ? dos_entry::kAttrHidden : 0;
    e.Info.Attribute = static_cast<uint8_t>((folder ? dos_entry::kAttrDirectory : dos_entry::kAttrArchive) | hidden |
                                            (!folder && (p[1] & 1) ? dos_entry::kAttrReadOnly : 0));
    uint32_t size = Word32(p + 2);
    // Sizes stop at the largest signed 32-bit value: a file of 3,000,000,000 bytes is listed as
    // 2,147,483,647.
    e.Info.Size = folder ? 0 : size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size;
    dos_entry::PackDosDateTime(p[6] | p[7] << 8, p[8], p[9], p[10], p[11], p[12], e.Info.Date, e.Info.Time);
  }
}

// Each size must equal the one obtained. Capacity is used because AssignDosNames may lower Count,
// and the path and byte lengths must be set before this is called.
void Free(Listing& l) {
  BackendRelease(l.Entries, l.Capacity * static_cast<uint32_t>(sizeof(ListedEntry)));
  BackendRelease(l.Bytes, l.ByteCount);
  BackendRelease(l.HostPath, l.HostPathLength + 1);
  l = Listing{};
}

bool SamePath(const Listing& l, const char* path, uint32_t length) {
  if (!l.InUse || l.HostPathLength != length) return false;
  for (uint32_t i = 0; i < length; ++i)
    if (l.HostPath[i] != path[i]) return false;
  return true;
}

// Frees the least recently used slot other than keep; false when none is left to free.
bool FreeOldest(const Listing* keep) {
  Listing* oldest = nullptr;
  for (Listing& l : Listings)
    if (l.InUse && &l != keep && (!oldest || l.LastUse < oldest->LastUse)) oldest = &l;
  if (!oldest) return false;
  Free(*oldest);
  return true;
}

// Each failed attempt gives up one other listing, so the loop ends with a block or with nothing
// left to free.
void* ObtainMaking(uint32_t size, const Listing* keep) {
  for (;;) {
    if (void* p = BackendObtain(size)) return p;
    if (!FreeOldest(keep)) return nullptr;
  }
}

uint16_t Read(const char* path, uint32_t length, Listing& l) {
  int32_t n = WebReadFolder(path, length);
  if (n < 0) return static_cast<uint16_t>(-n);
  l.InUse = true;  // so that the space it needs is not taken from it
  l.LastUse = ++useCounter;
  l.HostPath = static_cast<char*>(ObtainMaking(length + 1, &l));
  l.Bytes = static_cast<uint8_t*>(ObtainMaking(static_cast<uint32_t>(n), &l));
  // The lengths are not in the slot yet, so Free would release wrong sizes; the blocks are
  // released here by hand.
  if (!l.HostPath || !l.Bytes) {
    BackendRelease(l.HostPath, length + 1);
    BackendRelease(l.Bytes, static_cast<uint32_t>(n));
    l = Listing{};
    return dos_error_numbers::kInsufficientMemory;
  }
  for (uint32_t i = 0; i < length; ++i) l.HostPath[i] = path[i];
  l.HostPath[length] = '\0';
  l.HostPathLength = length;
  l.ByteCount = static_cast<uint32_t>(n);
  WebTakeFolder(l.Bytes);
  const uint32_t entries = CountEntries(l.Bytes, l.ByteCount);
  l.Entries = static_cast<ListedEntry*>(ObtainMaking(entries * static_cast<uint32_t>(sizeof(ListedEntry)), &l));
  l.Capacity = l.Entries ? entries : 0;
  if (!l.Entries) {
    Free(l);
    return dos_error_numbers::kInsufficientMemory;
  }
  Decode(l);
  // This also puts the entries in the order that FindDosName's binary search relies on.
  if (!AssignDosNames(l.Entries, l.Count)) {
    Free(l);
    return dos_error_numbers::kInsufficientMemory;
  }
  l.Generation = ++generation;
  return 0;
}

}  // namespace

// The slots are cleared without releasing their blocks, because restarting the arena has already
// taken them all back.
void StartFolder() {
  StartArena(backend, backendBytes, kBackendHeap);
  for (Listing& l : Listings) l = Listing{};
}

void* BackendObtain(uint32_t size) { return Obtain(backend, size); }
void BackendRelease(void* block, uint32_t size) { Release(backend, block, size); }

// A fresh request frees the old listing before reading, so a failed read leaves none for that
// path. On an error the listing argument is left unset.
uint16_t ListingOf(const char* path, uint32_t length, bool fresh, Listing*& listing) {
  for (Listing& l : Listings) {
    if (!SamePath(l, path, length)) continue;
    if (!fresh) {
      l.LastUse = ++useCounter;
      listing = &l;
      return 0;
    }
    Free(l);
  }
  Listing* slot = nullptr;
  for (Listing& l : Listings)
    if (!l.InUse) slot = &l;
  // With all slots in use and none to keep, freeing the oldest is certain to yield a slot.
  if (!slot) {
    FreeOldest(nullptr);
    for (Listing& l : Listings)
      if (!l.InUse) slot = &l;
  }
  if (uint16_t error = Read(path, length, *slot)) return error;
  listing = slot;
  return 0;
}

const ListedEntry* FindDosName(const Listing& l, const folder::DosName& dos) {
  uint32_t lo = 0, hi = l.Count;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    // The whole array is compared, so the bytes after a shorter name must match as well.
    int d = __builtin_memcmp(l.Entries[mid].Dos.Chars, dos.Chars, sizeof dos.Chars);
    if (d == 0) return &l.Entries[mid];
    if (d < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

}  // namespace web
