/*
 * Stores bytes in a singly linked chain of fixed-size heap blocks. HoldBytes fills the last block
 * and adds another when it is full; RewindHeldText must come before TakeHeldBytes, whose read
 * position stays in the HeldText between calls. ReleaseHeldText walks the chain and resets
 * everything.
 */
#include "app/held_text.h"

#include "platform/machine.h"

namespace {

constexpr uint32_t kBlockBytes = sizeof(HeldBlock);

HeldBlock* ObtainBlock() {
  // Asked first because the new block is written to without a null check.
  if (machine::HeapMaxAvail() < kBlockBytes) return nullptr;
  HeldBlock* block = static_cast<HeldBlock*>(machine::HeapObtain(kBlockBytes));
  block->Next = nullptr;
  block->Used = 0;
  return block;
}

}  // namespace

bool HoldBytes(HeldText& held, const char* bytes, unsigned count) {
  if (held.Short) return false;
  for (unsigned i = 0; i < count;) {
    // 1500 bytes into an empty text put 1024 in one block and 476 in a second.
    if (held.Last == nullptr || held.Last->Used == HeldBlockSize) {
      HeldBlock* block = ObtainBlock();
      if (block == nullptr) {
        ReleaseHeldText(held);
        // Set after the release, which resets the whole struct and would clear it.
        held.Short = true;
        return false;
      }
      if (held.Last == nullptr) {
        held.First = block;
      } else {
        held.Last->Next = block;
      }
      held.Last = block;
    }
    HeldBlock& last = *held.Last;
    while (i < count && last.Used < HeldBlockSize) last.Bytes[last.Used++] = bytes[i++];
  }
  held.Length += count;
  return true;
}

void RewindHeldText(HeldText& held) {
  held.ReadBlock = held.First;
  held.ReadPos = 0;
}

unsigned TakeHeldBytes(HeldText& held, char* bytes, unsigned max) {
  unsigned taken = 0;
  while (taken < max && held.ReadBlock != nullptr) {
    if (held.ReadPos == held.ReadBlock->Used) {
      held.ReadBlock = held.ReadBlock->Next;
      held.ReadPos = 0;
      continue;
    }
    bytes[taken++] = held.ReadBlock->Bytes[held.ReadPos++];
  }
  return taken;
}

void ReleaseHeldText(HeldText& held) {
  HeldBlock* block = held.First;
  while (block != nullptr) {
    HeldBlock* next = block->Next;
    machine::HeapRelease(block, kBlockBytes);
    block = next;
  }
  held = HeldText();
}
