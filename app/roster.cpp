#include "app/roster.h"

#include "app/held_text.h"
#include "platform/machine.h"
#include "platform/program.h"

RosterLine RosterTable[RosterRows];

namespace {

HeldText beyondRoster;
// Characters a roster line had past its 92nd, held in beyondRoster in row order.
uint32_t rowOverflow[RosterRows];

constexpr unsigned kChunk = 128;
constexpr uint32_t kAllHeld = 0xFFFFFFFFu;
constexpr uint8_t kAnyFile = 0x27;  // read-only, hidden, system and archive files alike
constexpr uint32_t kBreakEvery = 16u << 10;
uint32_t readSinceBreakCheck = 0;

// Copies the next count held bytes (or all that are left) into the file.
void WriteHeldBytes(TextFile& file, uint32_t count) {
  char chunk[kChunk];
  while (count > 0) {
    unsigned want = count < kChunk ? static_cast<unsigned>(count) : kChunk;
    unsigned got = TakeHeldBytes(beyondRoster, chunk, want);
    if (got == 0) return;
    WriteFileChars(file, chunk, got);
    CheckIoError();
    count -= got;
  }
}

// A file that cannot fit is refused before a byte of it is read: the table holds at most
// its roster, the heap the rest. Its size comes from its directory entry.
bool TooLargeToHold(TextFile& file) {
  char path[80];
  file.Name.ToAsciiz(path, sizeof path);
  machine::SearchRecord entry;
  if (machine::FindFirst(path, kAnyFile, entry) != 0) return false;  // the read will tell
  uint32_t blocks = machine::HeapMaxAvail() / sizeof(HeldBlock);
  uint32_t room = RosterRows * (RosterWidth + 2);
  uint32_t heldRoom = blocks * HeldBlockSize;
  return entry.Size > room && entry.Size - room > heldRoom;
}

// Ctrl-C is honoured during a long read, every kBreakEvery bytes.
void NoticeBreakWhileReading(unsigned bytes) {
  readSinceBreakCheck += bytes;
  if (readSinceBreakCheck < kBreakEvery) return;
  readSinceBreakCheck = 0;
  if (machine::BreakPressed()) BreakProgram();
}

bool GiveUp() {
  ReleaseRosterText();
  return false;
}

}  // namespace

bool LoadRoster(TextFile& file) {
  ReleaseRosterText();
  for (RosterLine& row : RosterTable) row.Length = 0;
  if (TooLargeToHold(file)) return false;
  char chunk[kChunk];
  bool inRoster = true;
  for (unsigned i = 0; i < RosterRows; ++i) {
    RosterLine& row = RosterTable[i];
    ReadLineText(file, row);
    if (inRoster && IsEndOfRoster(row)) inRoster = false;
    if (!inRoster) HoldBytes(beyondRoster, row.Chars, row.Length);
    uint32_t overflow = 0;
    while (unsigned n = ReadLineChars(file, chunk, kChunk)) {
      if (!HoldBytes(beyondRoster, chunk, n)) return GiveUp();
      overflow += n;
      NoticeBreakWhileReading(n);
    }
    rowOverflow[i] = inRoster ? overflow : 0;
    uint8_t lineEnd = SkipToNextLine(file);
    if (!inRoster) HoldBytes(beyondRoster, "\r\n", lineEnd);
    CheckIoError();
    if (beyondRoster.Short) return GiveUp();
  }
  // The rest as it stands, from a Ctrl-Z on too: it comes back after the roster.
  while (unsigned n = ReadBinaryChars(file, chunk, kChunk)) {
    if (!HoldBytes(beyondRoster, chunk, n)) return GiveUp();
    NoticeBreakWhileReading(n);
  }
  CheckIoError();
  return true;
}

bool IsEndOfRoster(const RosterLine& line) {
  for (unsigned pos = 1; pos <= 5 && pos <= line.Length; ++pos)
    if (line.At(pos) != ' ') return false;
  return true;
}

void ConvertLine(RosterLine& line) {
  // Positions 1..92 padded with spaces; index 0 unused. A change past the line's
  // length lands in the padding and is not copied back.
  char pos[RosterWidth + 1];
  for (unsigned p = 1; p <= RosterWidth; ++p) pos[p] = p <= line.Length ? line.At(p) : ' ';
  const char c = pos[SwapColumn];
  for (unsigned j = CommaFirstColumn; j <= CommaLastColumn; ++j) {
    if (pos[j] != ',') continue;
    unsigned k = pos[j + 1] == ' ' ? j + 2 : j + 1;
    char t = pos[k];
    pos[k] = c;
    pos[SwapColumn] = t;
  }
  for (unsigned p = 1; p <= line.Length; ++p) line.SetAt(p, pos[p]);
}

void WriteRoster(TextFile& file) {
  RewindHeldText(beyondRoster);
  for (unsigned i = 0; i < RosterRows; ++i) {
    RosterLine line = RosterTable[i];
    if (IsEndOfRoster(line)) break;
    ConvertLine(line);
    WriteFileText(file, line);
    WriteHeldBytes(file, rowOverflow[i]);
    WriteFileLineEnd(file);
    CheckIoError();
  }
  WriteHeldBytes(file, kAllHeld);
  CheckIoError();
}

void ReleaseRosterText() {
  ReleaseHeldText(beyondRoster);
  for (uint32_t& n : rowOverflow) n = 0;
}
