// One listed directory entry, a node of a doubly linked list in heap blocks.
#pragma once
#include <cstdint>

#include "platform/text.h"

struct DirEntry {
  Text<8> BaseName;    // up to the first '.', or ".."
  Text<3> Extension;   // after the first '.'; empty without one
  int32_t FileSize;
  uint32_t FileTime;   // packed DOS date (high word) and time (low word)
  uint8_t Attributes;  // DOS attribute byte
  DirEntry* PrevEntry;
  DirEntry* NextEntry;
};
