// The journal that lets an interrupted rewrite in place be undone, and what a start does
// with one it finds: its layout, the checks that make it this program's journal of this
// very file, and the recovery decision. The rewrite's phases and steps, and what each
// leaves on disk, are in rewrite_steps.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rewrite {

// Layout of a journal: magic, device, inode, old length, new length (8 bytes each), name
// length (4), the file's name (no folder), its old bytes, its new bytes, then an FNV-1a
// checksum (8) of everything before. A journal whose rewrite is complete but that could
// not be removed has its magic overwritten with kDoneMagic.
constexpr char kJournalMagic[8] = {'N', 'C', 'J', 'R', 'N', 'L', '2', '\n'};
constexpr char kJournalDoneMagic[8] = {'N', 'C', 'J', 'D', 'O', 'N', 'E', '\n'};
constexpr size_t kJournalFixedHeader = 8 + 8 + 8 + 8 + 8 + 4;
constexpr size_t kJournalNameMax = 255;
constexpr uint64_t kChecksumStart = 14695981039346656037ull;

uint64_t Checksum(uint64_t sum, const char* bytes, size_t n);

struct JournalHead {
  uint64_t Device, Inode, OldLength, NewLength;
  uint32_t NameLength;
  char Name[kJournalNameMax + 1];
  uint64_t OldAt() const { return kJournalFixedHeader + NameLength; }
  uint64_t NewAt() const { return OldAt() + OldLength; }
  uint64_t SumAt() const { return NewAt() + NewLength; }
  uint64_t JournalSize() const { return SumAt() + 8; }
};

// The header of head (its Name of NameLength bytes) into out, which holds
// kJournalFixedHeader + kJournalNameMax bytes; its length.
size_t EncodeJournalHead(const JournalHead& head, char* out);

enum class HeadReading { kOurs, kNotOurs, kDone, kDamaged };

// The header from the journal's first bytes (available of them: all there are, or at
// least kJournalFixedHeader + kJournalNameMax); journalSize is the whole journal's. kOurs
// only for a header whose lengths add up to journalSize and whose name has no '/' or NUL
// (a backend checks it is the name of the file it expects); its checksum is for the
// caller to compare.
HeadReading ParseJournalHead(const char* bytes, size_t available, uint64_t journalSize, JournalHead& head);

// Whether a file of this length may be what the rewrite, or the putting back of its old
// bytes, left: between the old and the new length.
bool LengthLeftByRewrite(const JournalHead& head, uint64_t fileSize);

// Whether n bytes of the file at one place are each the old byte there (zero past the
// old end, as a growing file is lengthened first) or the new one: oldN and newN are how
// many of the old and new bytes reach into this piece.
bool PieceLeftByRewrite(const char* file, size_t n, const char* oldBytes, size_t oldN, const char* newBytes,
                        size_t newN);

// What a start knows of a journal it found, and what it does with it.
struct JournalFacts {
  bool Readable;        // the journal and its file could be read to the end
  bool UsersOwn;        // the journal belongs to the user (always true where files have no owner)
  HeadReading Head;
  bool ChecksumMatches;
  bool FileThere;       // the file it names exists
  bool SameFile;        // ... and is the one it was made for (device and inode)
  bool LeftByRewrite;   // ... and holds only what the rewrite could have left
};

enum class Recovery {
  kPlayBack,      // the old bytes back over the file, then the journal removed
  kRemove,        // nothing to play back: the journal goes
  kKeep,          // the journal stays; its file may be used as it is
  kKeepAndBlock,  // the journal stays, and its file is not used while it is there
};

Recovery DecideRecovery(const JournalFacts& facts);

}  // namespace rewrite
