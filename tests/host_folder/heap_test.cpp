// The host heap: blocks of any size stay apart and are reused, within the budget.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host/folder/folder_control.h"
#include "platform/machine.h"

namespace {

struct Block {
  uint8_t* Bytes;
  uint32_t Size;
  uint8_t Fill;
};

// A block of size 0 has no bytes to check and counts as intact.
bool Intact(const Block& b) {
  for (uint32_t i = 0; i < b.Size; ++i)
    if (b.Bytes[i] != b.Fill) return false;
  return true;
}

TEST(HostHeap, BlocksOfMixedSizesNeverOverlapAcrossReleaseAndReuse) {
  host::SetHeapBudget(1u << 20);
  // Blocks may be in use before the test, so later counts are compared with this start.
  const uint32_t start = host::HeapInUse();
  const uint32_t sizes[] = {0, 1, 7, 8, 15, 16, 17, 40, 63, 64, 65, 200, 4000};
  std::vector<Block> blocks;
  uint32_t total = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 600; ++i) {
      // 7 and 13 share no factor, so 13 blocks in a row take each size once; round 0 begins 0, 40,
      // 1, 63.
      uint32_t size = sizes[(i * 7 + round) % (sizeof sizes / sizeof sizes[0])];
      ASSERT_GE(machine::HeapMaxAvail(), size);
      // 31 is odd, so up to 256 blocks obtained in a row get different fills (1, 32, 63 and on),
      // and an overlap shows.
      Block b{static_cast<uint8_t*>(machine::HeapObtain(size)), size, static_cast<uint8_t>(blocks.size() * 31 + 1)};
      ASSERT_NE(b.Bytes, nullptr);
      if (size) std::memset(b.Bytes, b.Fill, size);
      blocks.push_back(b);
      total += size;
    }
    // Release every other block: their room goes to the next round's blocks.
    std::vector<Block> kept;
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (i % 2 == 0) {
        machine::HeapRelease(blocks[i].Bytes, blocks[i].Size);
        total -= blocks[i].Size;
      } else {
        kept.push_back(blocks[i]);
      }
    }
    blocks = kept;
    // The total adds up the sizes asked for, so a 7-byte block must count as 7, without rounding.
    EXPECT_EQ(host::HeapInUse() - start, total);
    for (const Block& b : blocks) ASSERT_TRUE(Intact(b)) << "a block of " << b.Size << " bytes was overwritten";
  }
  for (const Block& b : blocks) machine::HeapRelease(b.Bytes, b.Size);
  EXPECT_EQ(host::HeapInUse(), start);
  EXPECT_EQ(machine::HeapMaxAvail(), (1u << 20) - start);
  // The budget outlasts this test, so later ones in the process get 16 MiB.
  host::SetHeapBudget(16u << 20);
}

}  // namespace
