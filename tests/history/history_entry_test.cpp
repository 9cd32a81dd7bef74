// The history entry's layout, the checksum that identifies bytes, the count of changed
// name fields, the history's bound, which conversion an undo takes back, and the lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/shared/history_choice.h"
#include "platform/shared/history_entry.h"
#include "platform/shared/history_lines.h"
#include "platform/shared/sha256.h"

namespace {

// Checks the history's building blocks in memory: the digest, the layout of an entry's head, the
// count of changed name fields, the bound, the choice of what to undo, and the printed lines.
// Digests tie these together, because an entry holds the size and sum of a file before and after a
// conversion, and the choice compares them with the file as it is now. Chain builds two linked
// entries for those tests, and Hex makes digests readable when a comparison fails.
std::string Hex(const uint8_t (&d)[32]) {
  std::string s;
  char two[3];
  for (uint8_t b : d) {
    std::snprintf(two, sizeof two, "%02x", b);
    s += two;
  }
  return s;
}

TEST(Sha256, KnownDigestsAlsoWhenFedInPieces) {
  const struct {
    std::string Bytes;
    const char* Digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block's padding.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    uint8_t whole[32], pieces[32];
    Sha256Of(c.Bytes.data(), c.Bytes.size(), whole);
    EXPECT_EQ(Hex(whole), c.Digest) << c.Bytes.size();
    Sha256 sum;
    // Seven does not divide the 64-byte block, so the tenth piece straddles the first block's end
    // and the carry-over between calls is exercised. A million bytes end in a piece of 1; the
    // empty input never enters the loop and tests Finish alone.
    for (size_t at = 0; at < c.Bytes.size(); at += 7) sum.Add(c.Bytes.data() + at, std::min<size_t>(7, c.Bytes.size() - at));
    sum.Finish(pieces);
    EXPECT_EQ(Hex(pieces), c.Digest) << c.Bytes.size() << " in pieces of 7";
  }
}

// The fields hold different values so that two swapped ones would show when read back. The bytes
// of Device all differ as well, which would reveal a wrong byte order.
history::EntryHead SampleHead() {
  history::EntryHead h;
  h.Time = 1798000000;
  h.Device = 0x0102030405060708ull;
  h.Inode = 77;
  h.ModifiedNs = 1798000000123456789ll;
  h.OldSize = 814;
  h.NewSize = 816;
  for (int i = 0; i < 32; ++i) {
    h.OldSum[i] = static_cast<uint8_t>(i);
    // Counts down from 255 to 224 while OldSum counts up from 0 to 31, so the two sums share no
    // byte.
    h.NewSum[i] = static_cast<uint8_t>(255 - i);
  }
  h.Fields = 3;
  h.Path = "/srv/league/94EAST.DAT";
  return h;
}

TEST(HistoryEntry, AHeadReadsBackAsWrittenAndItsIdentityCanBeSetInPlace) {
  history::EntryHead h = SampleHead();
  std::string bytes = history::EncodeHead(h) + "old bytes";
  history::EntryHead back;
  // Receives where the head ends, which varies with the path's length; the file's old bytes start
  // there.
  size_t headLength = 0;
  ASSERT_TRUE(history::DecodeHead(bytes.data(), bytes.size(), back, headLength));
  EXPECT_EQ(bytes.substr(headLength), "old bytes");
  EXPECT_EQ(back.Time, h.Time);
  EXPECT_EQ(back.Device, h.Device);
  EXPECT_EQ(back.Inode, h.Inode);
  EXPECT_EQ(back.ModifiedNs, h.ModifiedNs);
  EXPECT_EQ(back.OldSize, h.OldSize);
  EXPECT_EQ(back.NewSize, h.NewSize);
  EXPECT_EQ(Hex(back.OldSum), Hex(h.OldSum));
  EXPECT_EQ(Hex(back.NewSum), Hex(h.NewSum));
  EXPECT_EQ(back.Fields, 3u);
  EXPECT_EQ(back.Path, h.Path);

  // The identity is patched without encoding the head again. This works only while EncodeIdentity
  // gives exactly kIdentitySize bytes, or everything behind it, the path included, would shift.
  bytes.replace(history::kIdentityAt, history::kIdentitySize, history::EncodeIdentity(9, 10, 11));
  ASSERT_TRUE(history::DecodeHead(bytes.data(), bytes.size(), back, headLength));
  EXPECT_EQ(back.Device, 9u);
  EXPECT_EQ(back.Inode, 10u);
  EXPECT_EQ(back.ModifiedNs, 11);
  EXPECT_EQ(back.Path, h.Path) << "nothing else moved";
}

TEST(HistoryEntry, WhatIsNoWholeHeadIsNoEntry) {
  std::string good = history::EncodeHead(SampleHead());
  history::EntryHead relative = SampleHead();
  // A relative path would mean a different file depending on the folder the program is started in.
  relative.Path = "94EAST.DAT";
  history::EntryHead empty = SampleHead();
  empty.Path = "";
  // Each row spoils one thing in an otherwise good head. Cutting a single byte leaves a path
  // shorter than its stated length, which must be refused and not read past the end.
  const struct {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"cut inside the path", good.substr(0, good.size() - 1)},
      {"cut before the path's length", good.substr(0, 100)},
      {"another magic", "NCHIST2\n" + good.substr(8)},
      {"a relative path", history::EncodeHead(relative)},
      {"no path", history::EncodeHead(empty)},
  };
  for (const auto& c : cases) {
    history::EntryHead h;
    size_t headLength;
    EXPECT_FALSE(history::DecodeHead(c.Bytes.data(), c.Bytes.size(), h, headLength)) << c.What;
  }
}

TEST(HistoryEntry, TheNameFieldsThatChangedAreCountedPerLine) {
  const std::string a = "E01 0823  Thistlecote, K    40 .245\r\n";
  // The initial moves in front of the surname: two bytes differ, but they belong to one name field
  // and count as 1.
  const std::string aConverted = "E01 0823 KThistlecote,      40 .245\r\n";
  const std::string b = "E02 0439  Marsk, A, Jr.     40 .245\r\n";
  const std::string bConverted = "E02 0439 AMarsk,  , Jr.     40 .245\r\n";
  const struct {
    std::string Before, After;
    uint32_t Fields;
  } cases[] = {
      {a + b, aConverted + bConverted, 2},
      {a + b, aConverted + b, 1},
      {a + b, a + b, 0},
      // Figures beyond the name field are no name field.
      {a, "E01 0823  Thistlecote, K    41 .245\r\n", 0},
      // A CR LF given to the last line changes no field.
      {"E01 0823  Thistlecote, K    40 .245", a, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(history::FieldsChanged(c.Before, c.After), c.Fields) << c.Before;
}

// Sizes are listed newest first, and the result is how many from the front stay. In "one byte
// over" the second entry breaks the limit and the count stops at 1, although the single byte after
// it would still fit: no older entry survives a newer one that was dropped.
TEST(HistoryBound, TheNewestHundredStayAndNoMoreThan64MiB) {
  const uint64_t MiB = 1 << 20;
  const struct {
    const char* What;
    std::vector<uint64_t> Sizes;
    size_t Stay;
  } cases[] = {
      {"none", {}, 0},
      {"150 small ones", std::vector<uint64_t>(150, 900), 100},
      {"exactly 100", std::vector<uint64_t>(100, 900), 100},
      {"64 MiB exactly", {32 * MiB, 32 * MiB, 1}, 2},
      {"one byte over", {32 * MiB, 32 * MiB + 1, 1}, 1},
      {"the newest always, however large", {65 * MiB, 1}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(history::EntriesThatStay(c.Sizes.data(), c.Sizes.size()), c.Stay) << c.What;
}

}  // namespace

// Heads of one file's conversions, newest first: a -> b, then b -> c.
struct Chain {
  history::EntryHead First, Second;
  Chain() {
    Sha256Of("a", 1, First.OldSum);
    Sha256Of("bb", 2, First.NewSum);
    First.OldSize = 1;
    First.NewSize = 2;
    // This is the link between the two: the second conversion started from exactly the bytes the
    // first one wrote. The contents are 1, 2 and 3 bytes long, so sizes tell the states apart as
    // well.
    std::memcpy(Second.OldSum, First.NewSum, 32);
    Sha256Of("ccc", 3, Second.NewSum);
    Second.OldSize = 2;
    Second.NewSize = 3;
  }
};

TEST(HistoryChoice, AnUndoTakesBackTheConversionThatWroteTheFileAndDropsThoseUndoneAlready) {
  Chain c;
  // Index and Spent count positions in this list, so 0 is the second conversion and 1 the first.
  const std::vector<const history::EntryHead*> newestFirst = {&c.Second, &c.First};
  using Pick = history::UndoChoice::Pick;
  const struct {
    std::string Now;
    Pick What;
    size_t Index;
    std::vector<size_t> Spent;
  } cases[] = {
      {"ccc", Pick::Undo, 0, {}},          // the last conversion wrote it
      {"bb", Pick::Undo, 1, {0}},          // the last one was undone by a run stopped before its entry went
      {"a", Pick::ChangedSince, 0, {}},   // the newest neither wrote it nor began from it
      {"edited", Pick::ChangedSince, 0, {}},
  };
  for (const auto& k : cases) {
    uint8_t sum[32];
    Sha256Of(k.Now.data(), k.Now.size(), sum);
    // For "bb" the newest entry's old sum matches the file, so that conversion is already undone:
    // 0 goes to Spent and the entry at 1, whose new sum is "bb", is chosen. For "a" the newest
    // entry matches on neither side, and the search ends there even though the older one began
    // from "a".
    history::UndoChoice choice = history::ChooseUndo(newestFirst, k.Now.size(), sum);
    EXPECT_EQ(choice.What, k.What) << k.Now;
    if (k.What != Pick::NoEntry) {
      EXPECT_EQ(choice.Index, k.Index) << k.Now;
    }
    EXPECT_EQ(choice.Spent, k.Spent) << k.Now;
  }
}

TEST(HistoryChoice, TheStandingOfEachConversionFollowsTheChainFromTheFileAsItIs) {
  Chain c;
  using S = history_lines::Standing;
  const struct {
    std::string Now;
    bool Gone;
    S Newest, Older;
  } cases[] = {
      {"ccc", false, S::CanBeUndone, S::AfterTheNewerOnes},
      {"edited", false, S::ChangedSince, S::ChangedSince},
      {"", true, S::FileGone, S::FileGone},
  };
  for (const auto& k : cases) {
    uint8_t sum[32];
    Sha256Of(k.Now.data(), k.Now.size(), sum);
    // The walk remembers which bytes the next older conversion must have written, so Next has to
    // be called from newest to oldest, with a new walk for each state of the file.
    history::StandingWalk walk(k.Gone, k.Now.size(), sum);
    EXPECT_EQ(walk.Next(c.Second), k.Newest) << k.Now;
    // Once the newest entry does not match the file, as with "edited", the older one is out of
    // reach too and reports the same standing.
    EXPECT_EQ(walk.Next(c.First), k.Older) << k.Now;
  }
  // An older conversion whose bytes the newer one did not start from is out of reach.
  Chain broken;
  // Only the sum is altered. The sizes still agree at 2 on both sides, so a walk that compared
  // sizes alone would miss the break.
  Sha256Of("x", 1, broken.First.NewSum);
  uint8_t sum[32];
  Sha256Of("ccc", 3, sum);
  history::StandingWalk walk(false, 3, sum);
  EXPECT_EQ(walk.Next(broken.Second), S::CanBeUndone);
  EXPECT_EQ(walk.Next(broken.First), S::ChangedSince);
}

TEST(HistoryLines, AWindowsPathKeepsItsBackslashesAndAHostPathShowsThem) {
  EXPECT_EQ(history_lines::HistoryLine("2026-12-21 14:02", "C:\\league\\94EAST.DAT", 2,
                                       history_lines::Standing::CanBeUndone),
            "2026-12-21 14:02  C:\\league\\94EAST.DAT  2 name fields changed  can be undone\n");
  // In a host path the backslash itself is shown as \x5C, so a name that contains the text \x1B
  // cannot be mistaken for one holding the escape byte. The count of 1 also checks the singular
  // "field".
  EXPECT_EQ(history_lines::HistoryLine("2026-12-21 14:02", "/srv/a\\b\x1b.DAT", 1, history_lines::Standing::FileGone),
            "2026-12-21 14:02  /srv/a\\x5Cb\\x1B.DAT  1 name field changed  cannot be undone: the file is gone\n");
}
