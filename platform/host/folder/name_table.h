// The names of one host folder and the DOS names they go by, in DOS name order.
// Built from the host names alone, so the same set of names always gives the same
// DOS names, whatever order the host lists them in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/shared/dos_names.h"

namespace folder {

struct NameEntry {
  uint32_t HostOffset;  // of the NUL-terminated host name in NameTable::Names
  uint8_t HostLength;
  uint8_t Kind;         // the file type readdir gave (DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN)
  DosName Dos;
};

struct NameTable {
  NameEntry* Entries = nullptr;
  uint32_t Count = 0;
  uint32_t Capacity = 0;
  char* Names = nullptr;
  uint32_t NamesUsed = 0;
  uint32_t NamesCapacity = 0;
};

// Adds one host name (1 to 255 bytes, no NUL, no '/'). False when memory runs out.
bool AddHostName(NameTable& table, const char* name, size_t length, uint8_t kind);

// Gives every entry its DOS name and sorts the table by it. Valid 8.3 names keep their
// upper-cased form; of names equal but for case, the first in byte order keeps it.
// The others get aliases, numbered per base and extension in byte order of the host
// names, never equal to a plain name. Device names, and names for which no alias
// number is left, are dropped. False when memory runs out (the table is then empty).
bool AssignDosNames(NameTable& table);

// Index of the entry with this DOS name (compared exactly: pass it upper-cased), or -1.
int32_t FindDosName(const NameTable& table, const DosName& dos);

inline const char* HostName(const NameTable& table, const NameEntry& entry) {
  return table.Names + entry.HostOffset;
}

void FreeNameTable(NameTable& table);

}  // namespace folder
