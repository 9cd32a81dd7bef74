// The DOS names of one folder's entries, from the host names alone (see folder.h).
#include "platform/web/folder.h"

namespace web {

namespace {

int CompareHost(const ListedEntry& a, const ListedEntry& b) {
  uint32_t n = a.HostLength < b.HostLength ? a.HostLength : b.HostLength;
  int d = __builtin_memcmp(a.Host, b.Host, n);
  if (d != 0) return d;
  return static_cast<int>(a.HostLength) - static_cast<int>(b.HostLength);
}

int CompareDos(const ListedEntry& a, const ListedEntry& b) {
  return __builtin_memcmp(a.Dos.Chars, b.Dos.Chars, sizeof a.Dos.Chars);
}

// A stable merge sort of indices, by less(entry, entry) < 0.
template <typename Compare>
void SortIndices(const ListedEntry* entries, uint32_t* order, uint32_t* spare, uint32_t n, Compare compare) {
  for (uint32_t width = 1; width < n; width *= 2) {
    for (uint32_t lo = 0; lo < n; lo += 2 * width) {
      uint32_t mid = lo + width < n ? lo + width : n, hi = lo + 2 * width < n ? lo + 2 * width : n;
      uint32_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) spare[k++] = compare(entries[order[j]], entries[order[i]]) < 0 ? order[j++] : order[i++];
      while (i < mid) spare[k++] = order[i++];
      while (j < hi) spare[k++] = order[j++];
    }
    for (uint32_t i = 0; i < n; ++i) order[i] = spare[i];
  }
}

uint32_t Hash(const char* bytes, uint32_t n) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  return h;
}

// Open addressing over 13-byte keys: the DOS names taken, and the next alias number of
// each base-and-extension group.
struct KeyTable {
  struct Slot {
    char Key[13];
    bool Used;
    uint32_t Value;
  };
  Slot* Slots = nullptr;
  uint32_t Mask = 0;
  uint32_t Size = 0;

  bool Start(uint32_t keys) {
    Size = 16;
    while (Size < keys * 2) Size *= 2;
    Slots = static_cast<Slot*>(BackendObtain(Size * static_cast<uint32_t>(sizeof(Slot))));
    if (!Slots) return false;
    for (uint32_t i = 0; i < Size; ++i) Slots[i].Used = false;
    Mask = Size - 1;
    return true;
  }
  void Stop() { BackendRelease(Slots, Size * static_cast<uint32_t>(sizeof(Slot))); }
  // The key's slot, used or where it would go.
  Slot& Find(const char (&key)[13]) {
    for (uint32_t i = Hash(key, 13) & Mask;; i = (i + 1) & Mask)
      if (!Slots[i].Used || __builtin_memcmp(Slots[i].Key, key, 13) == 0) return Slots[i];
  }
  void Put(Slot& s, const char (&key)[13], uint32_t value) {
    s.Used = true;
    __builtin_memcpy(s.Key, key, 13);
    s.Value = value;
  }
};

void Clear(folder::DosName& dos) { __builtin_memset(dos.Chars, 0, sizeof dos.Chars); }

}  // namespace

bool AssignDosNames(ListedEntry* entries, uint32_t& count) {
  const uint32_t n = count;
  const uint32_t indexBytes = (n ? n : 1) * static_cast<uint32_t>(sizeof(uint32_t));
  uint32_t* order = static_cast<uint32_t*>(BackendObtain(indexBytes));
  uint32_t* spare = static_cast<uint32_t*>(BackendObtain(indexBytes));
  KeyTable taken, groups;
  // At most one group per entry: both tables are sized once and never fill up.
  bool ok = order && spare && taken.Start(n) && groups.Start(n);
  if (ok) {
    for (uint32_t i = 0; i < n; ++i) {
      order[i] = i;
      Clear(entries[i].Dos);
    }
    SortIndices(entries, order, spare, n, CompareHost);

    // Plain names first, in host byte order, so that no alias takes one and, of names
    // equal but for case, the first keeps it.
    uint32_t aliased = 0;  // indices in spare, still in host byte order
    for (uint32_t k = 0; k < n; ++k) {
      ListedEntry& e = entries[order[k]];
      if (!folder::IsShortName(e.Host, e.HostLength)) {
        spare[aliased++] = order[k];
        continue;
      }
      if (folder::IsDeviceName(e.Host, e.HostLength)) continue;  // stays nameless: dropped
      folder::DosName dos;
      folder::UpperShortName(e.Host, e.HostLength, dos);
      KeyTable::Slot& s = taken.Find(dos.Chars);
      if (s.Used) {
        spare[aliased++] = order[k];
        continue;
      }
      taken.Put(s, dos.Chars, order[k]);
      e.Dos = dos;
    }

    for (uint32_t k = 0; k < aliased; ++k) {
      ListedEntry& e = entries[spare[k]];
      folder::AliasParts parts;
      folder::MakeAliasParts(e.Host, e.HostLength, parts);
      char key[13] = {};
      __builtin_memcpy(key, parts.Base, parts.BaseLength < 6 ? parts.BaseLength : 6);
      __builtin_memcpy(key + 6, parts.Ext, parts.ExtLength);
      KeyTable::Slot& group = groups.Find(key);
      if (!group.Used) groups.Put(group, key, 1);
      for (;;) {
        folder::DosName dos;
        if (!folder::ComposeAlias(parts, group.Value, dos)) break;  // no number left: dropped
        ++group.Value;
        KeyTable::Slot& s = taken.Find(dos.Chars);
        if (!s.Used) {
          taken.Put(s, dos.Chars, spare[k]);
          e.Dos = dos;
          break;
        }
      }
    }
  }
  taken.Stop();
  groups.Stop();
  BackendRelease(order, indexBytes);
  BackendRelease(spare, indexBytes);
  if (!ok) return false;

  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (entries[i].Dos.Chars[0] != '\0') entries[kept++] = entries[i];
  count = kept;
  // In DOS name order: the indices are sorted, then the entries moved into that order.
  uint32_t* byDos = static_cast<uint32_t*>(BackendObtain((kept ? kept : 1) * static_cast<uint32_t>(sizeof(uint32_t))));
  uint32_t* scratch = static_cast<uint32_t*>(BackendObtain((kept ? kept : 1) * static_cast<uint32_t>(sizeof(uint32_t))));
  if (!byDos || !scratch) {
    BackendRelease(byDos, (kept ? kept : 1) * static_cast<uint32_t>(sizeof(uint32_t)));
    BackendRelease(scratch, (kept ? kept : 1) * static_cast<uint32_t>(sizeof(uint32_t)));
    return false;
  }
  for (uint32_t i = 0; i < kept; ++i) byDos[i] = i;
  SortIndices(entries, byDos, scratch, kept, CompareDos);
  // Apply the permutation cycle by cycle, marking each index done by its sign bit.
  for (uint32_t start = 0; start < kept; ++start) {
    if (byDos[start] & 0x80000000u) continue;
    ListedEntry held = entries[start];
    uint32_t at = start;
    for (;;) {
      uint32_t from = byDos[at];
      byDos[at] |= 0x80000000u;
      if (from == start) {
        entries[at] = held;
        break;
      }
      entries[at] = entries[from];
      at = from;
    }
  }
  BackendRelease(byDos, (kept ? kept : 1) * static_cast<uint32_t>(sizeof(uint32_t)));
  BackendRelease(scratch, (kept ? kept : 1) * static_cast<uint32_t>(sizeof(uint32_t)));
  return true;
}

}  // namespace web
