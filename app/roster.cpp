#include "app/roster.h"

#include "app/held_text.h"

RosterLine RosterTable[RosterRows];

namespace {

HeldText beyondRoster;
// Characters a roster line had past its 92nd, held in beyondRoster in row order.
uint32_t rowOverflow[RosterRows];

constexpr unsigned kChunk = 128;
constexpr uint32_t kAllHeld = 0xFFFFFFFFu;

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

}  // namespace

bool LoadRoster(TextFile& file) {
  ReleaseHeldText(beyondRoster);
  char chunk[kChunk];
  bool inRoster = true;
  for (unsigned i = 0; i < RosterRows; ++i) {
    RosterLine& row = RosterTable[i];
    ReadLineText(file, row);
    if (inRoster && IsEndOfRoster(row)) inRoster = false;
    if (!inRoster) HoldBytes(beyondRoster, row.Chars, row.Length);
    uint32_t overflow = 0;
    while (unsigned n = ReadLineChars(file, chunk, kChunk)) {
      if (!HoldBytes(beyondRoster, chunk, n)) break;  // the skip below drops the rest
      overflow += n;
    }
    rowOverflow[i] = inRoster ? overflow : 0;
    uint8_t lineEnd = SkipToNextLine(file);
    if (!inRoster) HoldBytes(beyondRoster, "\r\n", lineEnd);
    CheckIoError();
  }
  while (!beyondRoster.Short) {
    unsigned n = ReadRawChars(file, chunk, kChunk);
    if (n == 0) break;
    HoldBytes(beyondRoster, chunk, n);
  }
  CheckIoError();
  return !beyondRoster.Short;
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
