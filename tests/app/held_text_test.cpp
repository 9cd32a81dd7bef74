// Bytes held in heap blocks: order kept across block edges, every block given back.
#include <gtest/gtest.h>

#include <string>

#include "app/held_text.h"
#include "platform/sim/sim.h"

namespace {

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, byte 256 is 1 and byte
// 1024 is 4. Blocks given back twice or in the wrong order therefore show up.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

TEST(HeldTextTest, GivesBackWhatWasHeldInOrder) {
  struct {
    size_t size;
    unsigned piece;  // bytes per HoldBytes call
    unsigned take;   // bytes per TakeHeldBytes call
  } cases[] = {{0, 1, 1},    {1, 1, 1},      {1023, 100, 7}, {1024, 1024, 1024},
               {1025, 3, 128}, {5000, 999, 1}, {5000, 5000, 4096}};
  for (const auto& c : cases) {
    sim::Reset();
    std::string bytes = Pattern(c.size);
    HeldText held;
    for (size_t at = 0; at < bytes.size(); at += c.piece) {
      // The last piece may be shorter: 5000 bytes in pieces of 999 make five full ones and one of
      // 5.
      unsigned n = static_cast<unsigned>(std::min<size_t>(c.piece, bytes.size() - at));
      ASSERT_TRUE(HoldBytes(held, bytes.data() + at, n));
    }
    EXPECT_EQ(held.Length, c.size);
    // Division rounded up: no bytes need no block, and one byte more than a full block needs two.
    EXPECT_EQ(sim::HeapBlocksInUse(), static_cast<int>((c.size + HeldBlockSize - 1) / HeldBlockSize))
        << "blocks are filled before a new one is taken";
    // The second pass shows that reading does not use up the bytes and that a rewind returns to
    // the first.
    for (int pass = 0; pass < 2; ++pass) {
      RewindHeldText(held);
      std::string back;
      // Must be at least as large as the biggest take in the table, 4096.
      char chunk[4096];
      while (unsigned n = TakeHeldBytes(held, chunk, c.take)) back.append(chunk, n);
      EXPECT_EQ(back, bytes) << c.size << " bytes, pass " << pass;
    }
    ReleaseHeldText(held);
    EXPECT_EQ(sim::HeapBlocksInUse(), 0);
    EXPECT_EQ(held.Length, 0u);
  }
}

TEST(HeldTextTest, ShortHeapReleasesEverythingAndRefusesMore) {
  sim::Reset();
  sim::SetHeapBudget(2 * sizeof(HeldBlock) + 10);
  std::string bytes = Pattern(2 * HeldBlockSize);
  HeldText held;
  // Fills both blocks to the last byte, so the single byte that follows needs a new block.
  EXPECT_TRUE(HoldBytes(held, bytes.data(), bytes.size()));
  EXPECT_FALSE(HoldBytes(held, "x", 1)) << "a third block does not fit";
  EXPECT_TRUE(held.Short);
  EXPECT_EQ(sim::HeapBlocksInUse(), 0);
  EXPECT_FALSE(HoldBytes(held, "", 0)) << "still refused, even for nothing";
  RewindHeldText(held);
  char c;
  EXPECT_EQ(TakeHeldBytes(held, &c, 1), 0u);

  ReleaseHeldText(held);
  EXPECT_TRUE(HoldBytes(held, "again", 5)) << "usable again after the release";
  ReleaseHeldText(held);
  EXPECT_EQ(sim::HeapInUse(), 0u);
}

}  // namespace
