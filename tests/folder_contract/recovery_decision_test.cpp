// The recovery decision alone: what a start does with a journal from what it knows of it.
#include <gtest/gtest.h>

#include <string>

#include "platform/shared/rewrite_journal.h"

namespace {

using rewrite::HeadReading;
using rewrite::Recovery;

// Feeds hand-made facts and bytes to the recovery functions, with no disk involved. The first test
// takes one set of facts that leads to a playback and spoils it row by row, to show which flaw
// keeps the journal, blocks on it or removes it. The second asks whether a file's length and bytes
// could be what an interrupted rewrite left, mixing a short old content with a longer new one.
TEST(RecoveryDecision, OnlyAWholeJournalOfTheUsersOverWhatItsRewriteLeftIsPlayedBack) {
  // Filled by position, so reordering the fields of JournalFacts would change the meaning of each
  // row without a compile error. Going by the rows, the order is readable, the user's own, the
  // header's reading, checksum right, file present, same file, and content as the rewrite left it.
  const rewrite::JournalFacts good = {true, true, HeadReading::kOurs, true, true, true, true};
  struct Case {
    const char* what;
    rewrite::JournalFacts facts;
    Recovery expected;
  } cases[] = {
      {"whole, over what its rewrite left", good, Recovery::kPlayBack},
      {"another user's", {true, false, HeadReading::kOurs, true, true, true, true}, Recovery::kKeepAndBlock},
      {"cannot be read now", {false, true, HeadReading::kOurs, true, true, true, true}, Recovery::kKeepAndBlock},
      {"a file of the user's with a journal's name", {true, true, HeadReading::kNotOurs, false, false, false, false},
       Recovery::kKeep},
      {"marked done", {true, true, HeadReading::kDone, false, false, false, false}, Recovery::kRemove},
      {"damaged header", {true, true, HeadReading::kDamaged, false, true, true, true}, Recovery::kKeepAndBlock},
      {"checksum differs", {true, true, HeadReading::kOurs, false, true, true, true}, Recovery::kKeepAndBlock},
      {"its file gone", {true, true, HeadReading::kOurs, true, false, false, false}, Recovery::kKeep},
      {"its file replaced", {true, true, HeadReading::kOurs, true, true, false, false}, Recovery::kKeep},
      {"its file changed since", {true, true, HeadReading::kOurs, true, true, true, false}, Recovery::kKeep},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite::DecideRecovery(c.facts), c.expected) << c.what;
}

TEST(RecoveryDecision, AFileLeftByTheRewriteHoldsOldOrNewBytesAtALengthBetweenTheirs) {
  // Different lengths on purpose: 4, 5 and 6 bytes lie within the range, while "abc" with 3 and
  // "ABCDEFG" with 7 fall outside it.
  rewrite::JournalHead head{};
  head.OldLength = 4;  // "abcd"
  head.NewLength = 6;  // "ABCDEF"
  struct Case {
    std::string file;
    bool left;
  } cases[] = {
      {"abcd", true},
      {"ABCDEF", true},
      {"ABcd", true},
      {"aBcDEF", true},
      {std::string("abcd\0\0", 6), true},  // lengthened first, not yet written
      {"abc", false},                        // shorter than both
      {"ABCDEFG", false},                    // longer than both
      {"abXd", false},                       // another program's byte
  };
  for (const Case& c : cases) {
    size_t n = c.file.size();
    // The length is tested first, then each side is cut to what the file can hold. For "aBcDEF" n
    // is 6, so 4 old and 6 new bytes are compared; for "abXd" n is 4 and the X matches neither c
    // nor C.
    bool left = rewrite::LengthLeftByRewrite(head, n) &&
                rewrite::PieceLeftByRewrite(c.file.data(), n, "abcd", n < 4 ? n : 4, "ABCDEF", n < 6 ? n : 6);
    EXPECT_EQ(left, c.left) << c.file;
  }
}

}  // namespace
