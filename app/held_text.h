// Bytes kept in a chain of heap blocks, written once and read back once in order.
#pragma once
#include <cstdint>

constexpr uint16_t HeldBlockSize = 1024;

struct HeldBlock {
  HeldBlock* Next;
  uint16_t Used;
  char Bytes[HeldBlockSize];
};

struct HeldText {
  HeldBlock* First = nullptr;
  HeldBlock* Last = nullptr;
  uint32_t Length = 0;
  bool Short = false;             // the heap could not give a block: nothing is held
  HeldBlock* ReadBlock = nullptr;
  uint16_t ReadPos = 0;
};

// Appends bytes; false when the heap is short, and then everything held is released
// and later bytes are refused too, until ReleaseHeldText.
bool HoldBytes(HeldText& held, const char* bytes, unsigned count);
// Back to the first byte.
void RewindHeldText(HeldText& held);
// The next bytes in order, up to max; 0 when all have been read.
unsigned TakeHeldBytes(HeldText& held, char* bytes, unsigned max);
// Gives every block back; the text is then empty and may be filled again.
void ReleaseHeldText(HeldText& held);
