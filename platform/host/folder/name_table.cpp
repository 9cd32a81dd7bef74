/*
 * Collects the names of a folder and gives each a unique DOS name, then finds entries by it. The
 * order of calls is AddHostName for each name, AssignDosNames once, then FindDosName, whose binary
 * search relies on the sort that AssignDosNames ends with. During assignment one hash holds the
 * DOS names already taken and another the next alias number of each group; both are freed before
 * the entries move. An entry whose DOS name starts with NUL has none, and is removed before the
 * sort.
 */
#include "platform/host/folder/name_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace folder {

namespace {

int CompareHost(const NameTable& t, const NameEntry& a, const NameEntry& b) {
  size_t n = a.HostLength < b.HostLength ? a.HostLength : b.HostLength;
  int d = std::memcmp(t.Names + a.HostOffset, t.Names + b.HostOffset, n);
  if (d != 0) return d;
  // A name that is the start of another comes first: "ab" before "abc".
  return static_cast<int>(a.HostLength) - static_cast<int>(b.HostLength);
}

uint32_t HashBytes(const char* bytes, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  return h;
}

// Open addressing over entry indices + 1 (0: free slot), keyed by a fixed-size byte key.
struct IndexHash {
  uint32_t* Slots = nullptr;
  uint32_t Mask = 0;

  // The size is a power of two, so Mask can replace a division, and at least twice the entries, so
  // a probe always meets a free slot. 100 entries give 256 slots and a mask of 255.
  bool Init(uint32_t entries) {
    uint32_t size = 16;
    while (size < entries * 2) size <<= 1;
    Slots = static_cast<uint32_t*>(std::calloc(size, sizeof(uint32_t)));
    Mask = size - 1;
    return Slots != nullptr;
  }
  void Free() { std::free(Slots); }
};


// Next alias number per base-and-extension group: key is 6 base characters and 3 of
// the extension, NUL-padded. Folders hold few groups, so it starts small and grows.
struct GroupCounters {
  struct Slot {
    char Key[9];
    bool Used;
    uint32_t Next;
  };
  Slot* Slots = nullptr;
  uint32_t Mask = 0;
  uint32_t Used = 0;

  bool Init() { return Resize(64); }
  bool Resize(uint32_t size) {
    Slot* old = Slots;
    uint32_t oldSize = old ? Mask + 1 : 0;
    Slots = static_cast<Slot*>(std::calloc(size, sizeof(Slot)));
    if (!Slots) {
      Slots = old;
      return false;
    }
    Mask = size - 1;
    // A slot depends on the mask, so each group is placed anew in the larger table; Find already
    // works on the new Slots.
    for (uint32_t i = 0; i < oldSize; ++i)
      if (old[i].Used) *Find(old[i].Key) = old[i];
    std::free(old);
    return true;
  }
  Slot* Find(const char (&key)[9]) {
    for (uint32_t i = HashBytes(key, 9) & Mask;; i = (i + 1) & Mask)
      if (!Slots[i].Used || std::memcmp(Slots[i].Key, key, 9) == 0) return &Slots[i];
  }
  // The group's counter, or null when memory runs out.
  uint32_t* Next(const char (&key)[9]) {
    Slot* s = Find(key);
    if (s->Used) return &s->Next;
    // The table stays at most half full, which is what lets Find end: with 64 slots the 33rd group
    // makes it 128. The pointer returned holds only until the next call, as growing moves the
    // slots.
    if ((Used + 1) * 2 > Mask + 1) {
      if (!Resize((Mask + 1) * 2)) return nullptr;
      s = Find(key);
    }
    ++Used;
    s->Used = true;
    std::memcpy(s->Key, key, 9);
    s->Next = 1;
    return &s->Next;
  }
  void Free() { std::free(Slots); }
};

// DOS names compare as two big-endian words and a rest: no library call per compare.
uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  // Swapped on a little-endian machine, the first character becomes the highest byte, so comparing
  // the numbers gives the same order as comparing the bytes.
  return __builtin_bswap64(w);
}

int CompareDos(const DosName& a, const DosName& b) {
  uint64_t x = Word(a.Chars), y = Word(b.Chars);
  if (x != y) return x < y ? -1 : 1;
  uint64_t xr = 0, yr = 0;  // bytes 8 to 12
  for (int i = 8; i < 13; ++i) {
    xr = xr << 8 | static_cast<unsigned char>(a.Chars[i]);
    yr = yr << 8 | static_cast<unsigned char>(b.Chars[i]);
  }
  return xr < yr ? -1 : xr > yr;
}

// Slot holding the entry whose DOS name is key, or the free slot where it would go.
uint32_t* DosSlot(const NameTable& t, IndexHash& h, const DosName& key) {
  // The padding is hashed too, so equal names must also be padded alike to meet in one slot.
  uint32_t i = HashBytes(key.Chars, sizeof(DosName)) & h.Mask;
  for (;; i = (i + 1) & h.Mask) {
    uint32_t s = h.Slots[i];
    if (s == 0 || CompareDos(t.Entries[s - 1].Dos, key) == 0) return &h.Slots[i];
  }
}

void Clear(NameTable& t) {
  t.Count = 0;
  t.NamesUsed = 0;
}

}  // namespace

bool AddHostName(NameTable& t, const char* name, size_t length, uint8_t kind) {
  if (length == 0 || length > 255) return true;  // not a name a host can have: ignored
  if (t.Count == t.Capacity) {
    uint32_t cap = t.Capacity ? t.Capacity * 2 : 64;
    // A failed realloc leaves the old block valid, so the table changes only after success and can
    // still be used or freed.
    void* p = std::realloc(t.Entries, cap * sizeof(NameEntry));
    if (!p) return false;
    t.Entries = static_cast<NameEntry*>(p);
    t.Capacity = cap;
  }
  if (t.NamesUsed + length + 1 > t.NamesCapacity) {
    uint32_t cap = t.NamesCapacity ? t.NamesCapacity : 1024;
    while (t.NamesUsed + length + 1 > cap) cap *= 2;
    void* p = std::realloc(t.Names, cap);
    if (!p) return false;
    t.Names = static_cast<char*>(p);
    t.NamesCapacity = cap;
  }
  NameEntry& e = t.Entries[t.Count++];
  // An offset, not a pointer, because Names may move when it grows.
  e.HostOffset = t.NamesUsed;
  e.HostLength = static_cast<uint8_t>(length);
  e.Kind = kind;
  std::memset(e.Dos.Chars, 0, sizeof e.Dos.Chars);
  std::memcpy(t.Names + t.NamesUsed, name, length);
  t.Names[t.NamesUsed + length] = '\0';
  t.NamesUsed += static_cast<uint32_t>(length + 1);
  return true;
}

bool AssignDosNames(NameTable& t) {
  const uint32_t n = t.Count;
  IndexHash taken;
  GroupCounters groups;
  // An entry is listed at most once, so n places are enough. An empty table still asks for one, so
  // that null can only mean failure.
  uint32_t* aliased = static_cast<uint32_t*>(std::malloc((n ? n : 1) * sizeof(uint32_t)));
  bool ok = aliased && taken.Init(n) && groups.Init();
  uint32_t aliasCount = 0;

  // Plain names first, so that no alias can take one.
  for (uint32_t i = 0; ok && i < n; ++i) {
    NameEntry& e = t.Entries[i];
    const char* host = HostName(t, e);
    if (!IsShortName(host, e.HostLength)) {
      aliased[aliasCount++] = i;
      continue;
    }
    if (IsDeviceName(host, e.HostLength)) continue;  // stays nameless: dropped
    UpperShortName(host, e.HostLength, e.Dos);
    uint32_t* slot = DosSlot(t, taken, e.Dos);
    if (*slot == 0) {
      *slot = i + 1;
      continue;
    }
    // Equal but for case: the first in byte order keeps the plain name.
    uint32_t other = *slot - 1;
    // With "Read.me", "READ.ME" and "read.me" in that order, the second takes the slot from the
    // first and the third loses to it, so "READ.ME" keeps the plain name and the other two get
    // aliases.
    uint32_t loser = i;
    if (CompareHost(t, e, t.Entries[other]) < 0) {
      *slot = i + 1;
      loser = other;
    }
    std::memset(t.Entries[loser].Dos.Chars, 0, sizeof(DosName));
    aliased[aliasCount++] = loser;
  }

  if (ok) {
    // The numbers are handed out in this order, which makes them independent of the order the host
    // listed the names in.
    std::sort(aliased, aliased + aliasCount, [&t](uint32_t a, uint32_t b) {
      return CompareHost(t, t.Entries[a], t.Entries[b]) < 0;
    });
  }
  for (uint32_t k = 0; ok && k < aliasCount; ++k) {
    NameEntry& e = t.Entries[aliased[k]];
    AliasParts parts;
    MakeAliasParts(HostName(t, e), e.HostLength, parts);
    // A base "ab" with extension "txt" gives "ab", four NULs and "txt"; the fixed places keep base
    // and extension from running together.
    char key[9] = {};
    std::memcpy(key, parts.Base, parts.BaseLength < 6 ? parts.BaseLength : 6);
    std::memcpy(key + 6, parts.Ext, parts.ExtLength);
    uint32_t* next = groups.Next(key);
    if (!next) {
      ok = false;
      break;
    }
    for (;;) {
      if (!ComposeAlias(parts, *next, e.Dos)) {
        std::memset(e.Dos.Chars, 0, sizeof(DosName));  // no number left: dropped
        break;
      }
      // Counted on before the slot is looked at, so a number whose name is taken is not tried
      // again. If 1 is taken, this entry gets 2 and the next of its group starts at 3.
      ++*next;
      uint32_t* slot = DosSlot(t, taken, e.Dos);
      if (*slot == 0) {
        *slot = aliased[k] + 1;
        break;
      }
    }
  }

  taken.Free();
  groups.Free();
  std::free(aliased);
  if (!ok) {
    // A half-named table must not be searched, so it is emptied; its buffers stay for reuse or
    // FreeNameTable.
    Clear(t);
    return false;
  }

  // Entries move down in place, as kept never passes i. Indices from before this point no longer
  // hold, but the host name offsets do.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (t.Entries[i].Dos.Chars[0] != '\0') t.Entries[kept++] = t.Entries[i];
  t.Count = kept;
  std::sort(t.Entries, t.Entries + kept,
            [](const NameEntry& a, const NameEntry& b) { return CompareDos(a.Dos, b.Dos) < 0; });
  return true;
}

// The entry, if present, always lies in [lo, hi); an empty table gives -1 at once.
int32_t FindDosName(const NameTable& t, const DosName& dos) {
  uint32_t lo = 0, hi = t.Count;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    int d = CompareDos(t.Entries[mid].Dos, dos);
    if (d == 0) return static_cast<int32_t>(mid);
    if (d < 0) lo = mid + 1;
    else hi = mid;
  }
  return -1;
}

void FreeNameTable(NameTable& t) {
  std::free(t.Entries);
  std::free(t.Names);
  // Back to null pointers and zero counts, so the table can be filled again and a second call
  // frees nothing.
  t = NameTable();
}

}  // namespace folder
