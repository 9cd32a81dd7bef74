/*
 * Keeps the text memory, mode and cursor of an emulated PC in a VideoPc that the caller passes in.
 * Cell reads and writes first turn segment:offset into an index of VideoMemory. Changes raise
 * ScreenChanged, which nothing here clears; the retrace bits are shared by all screens.
 */
#include "platform/shared/video_memory.h"

namespace video_memory {

namespace {

uint8_t retraceToggle = 0;

// B800:0000 is B8000h, so index 8000h; on false, index is left unset.
bool Physical(uint16_t segment, uint16_t offset, uint32_t& index) {
  uint32_t address = static_cast<uint32_t>(segment) * 16 + offset;
  if (address < kVideoBase || address >= kVideoBase + kVideoSize) return false;
  index = address - kVideoBase;
  return true;
}

// The bound is for a cell's high byte, which can lie one past the index Physical checked. An equal
// byte does not mark the screen as changed.
void StoreByte(VideoPc& pc, uint32_t index, uint8_t value) {
  if (index >= kVideoSize || pc.VideoMemory[index] == value) return;
  pc.VideoMemory[index] = value;
  pc.ScreenChanged = true;
}

void ResetCursor(VideoPc& pc, uint8_t mode) {
  for (int p = 0; p < 8; ++p) pc.CursorRow[p] = pc.CursorColumn[p] = 0;
  pc.CursorStart = mode == 7 ? 0x0B : 0x06;
  pc.CursorEnd = mode == 7 ? 0x0C : 0x07;
  pc.ScreenChanged = true;
}

}  // namespace

void ResetVideo(VideoPc& pc, uint8_t mode) {
  pc.Mode = mode;
  uint32_t base = mode == 7 ? 0 : 0x8000;
  for (uint32_t i = base; i < base + 0x8000; i += 2) {
    pc.VideoMemory[i] = ' ';
    pc.VideoMemory[i + 1] = 0x07;
  }
  ResetCursor(pc, mode);
}

void SetVideoMode(VideoPc& pc, uint8_t mode) {
  // Bit 7 is read before the mask drops it: 83h keeps memory and stores mode 3.
  bool keep = mode & 0x80;
  mode &= 0x7F;
  if (!keep) {
    ResetVideo(pc, mode);
    return;
  }
  pc.Mode = mode;
  ResetCursor(pc, mode);
}

void GetCursor(const VideoPc& pc, uint8_t page, uint8_t& row, uint8_t& column,
               uint8_t& startLine, uint8_t& endLine) {
  // Page 9 wraps to 1, inside the eight-entry arrays.
  page &= 7;
  row = pc.CursorRow[page];
  column = pc.CursorColumn[page];
  startLine = pc.CursorStart;
  endLine = pc.CursorEnd;
}

void SetCursorPosition(VideoPc& pc, uint8_t page, uint8_t row, uint8_t column) {
  page &= 7;
  if (pc.CursorRow[page] == row && pc.CursorColumn[page] == column) return;
  pc.CursorRow[page] = row;
  pc.CursorColumn[page] = column;
  pc.ScreenChanged = true;
}

void SetCursorType(VideoPc& pc, uint8_t startLine, uint8_t endLine) {
  pc.CursorStart = startLine;
  pc.CursorEnd = endLine;
  pc.ScreenChanged = true;
}

uint16_t ReadVideoCell(const VideoPc& pc, uint16_t segment, uint16_t offset) {
  uint32_t i;
  if (!Physical(segment, offset, i)) return 0xFFFF;
  uint8_t low = pc.VideoMemory[i];
  // A cell at C7FFFh has its high byte past the end, read as FFh.
  uint8_t high = i + 1 < kVideoSize ? pc.VideoMemory[i + 1] : 0xFF;
  return static_cast<uint16_t>(low | high << 8);
}

bool WriteVideoCell(VideoPc& pc, uint16_t segment, uint16_t offset, uint16_t cell) {
  uint32_t i;
  if (!Physical(segment, offset, i)) return false;
  StoreByte(pc, i, static_cast<uint8_t>(cell & 0xFF));
  StoreByte(pc, i + 1, static_cast<uint8_t>(cell >> 8));
  return true;
}

uint8_t ReadCgaStatus() {
  // Bits 0 and 3 flip together: 09h, 00h, 09h, so a loop waiting for either level ends by its
  // second read.
  retraceToggle ^= 0x09;
  return retraceToggle;
}

}  // namespace video_memory
