/*
 * Encodes and checks a journal's header, tests whether a file could be a half-done rewrite, and
 * turns the findings into one action. Nothing here touches the disk: the caller reads the bytes,
 * gathers the results of these checks as facts, and hands them to DecideRecovery.
 */
#include "platform/shared/rewrite_journal.h"

#include <cstring>

namespace rewrite {

// The sum so far goes in and comes out, so a journal can be summed in pieces, starting from
// kChecksumStart.
uint64_t Checksum(uint64_t sum, const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) sum = (sum ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  return sum;
}

// NameLength must be at most kJournalNameMax, since it is copied unchecked; the numbers go out in
// the machine's own byte order.
size_t EncodeJournalHead(const JournalHead& head, char* out) {
  std::memcpy(out, kJournalMagic, 8);
  std::memcpy(out + 8, &head.Device, 8);
  std::memcpy(out + 16, &head.Inode, 8);
  std::memcpy(out + 24, &head.OldLength, 8);
  std::memcpy(out + 32, &head.NewLength, 8);
  std::memcpy(out + 40, &head.NameLength, 4);
  std::memcpy(out + kJournalFixedHeader, head.Name, head.NameLength);
  return kJournalFixedHeader + head.NameLength;
}

HeadReading ParseJournalHead(const char* bytes, size_t available, uint64_t journalSize, JournalHead& head) {
  if (journalSize < 8 || available < 8) return HeadReading::kNotOurs;
  if (std::memcmp(bytes, kJournalDoneMagic, 8) == 0) return HeadReading::kDone;
  if (std::memcmp(bytes, kJournalMagic, 8) != 0) return HeadReading::kNotOurs;
  if (journalSize < kJournalFixedHeader || available < kJournalFixedHeader) return HeadReading::kDamaged;
  std::memcpy(&head.Device, bytes + 8, 8);
  std::memcpy(&head.Inode, bytes + 16, 8);
  std::memcpy(&head.OldLength, bytes + 24, 8);
  std::memcpy(&head.NewLength, bytes + 32, 8);
  std::memcpy(&head.NameLength, bytes + 40, 4);
  // The bound keeps the additions in JournalSize from wrapping, so that huge lengths cannot add up
  // to journalSize by chance.
  constexpr uint64_t kLengthMax = 1ull << 40;
  if (head.NameLength < 1 || head.NameLength > kJournalNameMax || head.OldLength > kLengthMax ||
      head.NewLength > kLengthMax || journalSize != head.JournalSize() || available < head.OldAt())
    return HeadReading::kDamaged;
  std::memcpy(head.Name, bytes + kJournalFixedHeader, head.NameLength);
  head.Name[head.NameLength] = '\0';
  for (uint32_t i = 0; i < head.NameLength; ++i) {
    char c = head.Name[i];
    if (c == '/' || c == '\0') return HeadReading::kDamaged;
  }
  return HeadReading::kOurs;
}

bool LengthLeftByRewrite(const JournalHead& head, uint64_t fileSize) {
  uint64_t shorter = head.OldLength < head.NewLength ? head.OldLength : head.NewLength;
  uint64_t longer = head.OldLength > head.NewLength ? head.OldLength : head.NewLength;
  return fileSize >= shorter && fileSize <= longer;
}

bool PieceLeftByRewrite(const char* file, size_t n, const char* oldBytes, size_t oldN, const char* newBytes,
                        size_t newN) {
  for (size_t i = 0; i < n; ++i) {
    // With old AB and new XYZ, a file of X, B and a zero passes: X is new, B is old, and the zero
    // comes from the lengthening.
    char old = i < oldN ? oldBytes[i] : '\0';
    if (file[i] != old && !(i < newN && file[i] == newBytes[i])) return false;
  }
  return true;
}

// The order matters: Head counts only once the journal is the user's and readable, and the facts
// about the file only once head and checksum hold.
Recovery DecideRecovery(const JournalFacts& f) {
  if (!f.UsersOwn) return Recovery::kKeepAndBlock;  // planted: never played, its file not used
  if (!f.Readable) return Recovery::kKeepAndBlock;
  if (f.Head == HeadReading::kNotOurs) return Recovery::kKeep;  // a file of the user's with a name like ours
  if (f.Head == HeadReading::kDone) return Recovery::kRemove;
  if (f.Head == HeadReading::kDamaged || !f.ChecksumMatches) return Recovery::kKeepAndBlock;
  if (!f.FileThere || !f.SameFile || !f.LeftByRewrite) return Recovery::kKeep;  // its old bytes may be all there is
  return Recovery::kPlayBack;
}

}  // namespace rewrite
