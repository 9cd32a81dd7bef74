// The video group of machine.h on a console: a VGA in text mode whose memory the
// presentation shows.
#include "platform/machine.h"
#include "platform/windows/console/console_pc.h"

using wincon::Pc;

namespace {

uint8_t retraceToggle = 0;

bool Physical(uint16_t segment, uint16_t offset, uint32_t& index) {
  uint32_t address = static_cast<uint32_t>(segment) * 16 + offset;
  if (address < wincon::kVideoBase || address >= wincon::kVideoBase + wincon::kVideoSize) return false;
  index = address - wincon::kVideoBase;
  return true;
}

void StoreByte(uint32_t index, uint8_t value) {
  if (index >= wincon::kVideoSize || Pc.VideoMemory[index] == value) return;
  Pc.VideoMemory[index] = value;
  Pc.ScreenChanged = true;
}

}  // namespace

namespace machine {

void GetVideoMode(uint8_t& mode, uint8_t& page) {
  mode = Pc.Mode;
  page = 0;
}

void SetVideoMode(uint8_t mode) {
  bool keep = mode & 0x80;  // bit 7: leave video memory as it is
  mode &= 0x7F;
  if (keep) {
    Pc.Mode = mode;
    for (int p = 0; p < 8; ++p) Pc.CursorRow[p] = Pc.CursorColumn[p] = 0;
    Pc.CursorStart = mode == 7 ? 0x0B : 0x06;
    Pc.CursorEnd = mode == 7 ? 0x0C : 0x07;
  } else {
    wincon::ResetVideo(mode);
  }
  wincon::RedrawEverything();
}

void GetCursor(uint8_t page, uint8_t& row, uint8_t& column, uint8_t& startLine, uint8_t& endLine) {
  page &= 7;
  row = Pc.CursorRow[page];
  column = Pc.CursorColumn[page];
  startLine = Pc.CursorStart;
  endLine = Pc.CursorEnd;
}

void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  page &= 7;
  if (Pc.CursorRow[page] == row && Pc.CursorColumn[page] == column) return;
  Pc.CursorRow[page] = row;
  Pc.CursorColumn[page] = column;
  Pc.ScreenChanged = true;
}

void SetCursorType(uint8_t startLine, uint8_t endLine) {
  Pc.CursorStart = startLine;
  Pc.CursorEnd = endLine;
  Pc.ScreenChanged = true;
}

// A VGA answers all three adapter questions.
uint8_t QueryVideoStateSize() { return 0x1C; }
uint8_t QueryVideoAddressing() { return 0x12; }
uint16_t QueryEgaInformation(uint16_t) { return 0x0003; }  // colour, 256 KiB

uint8_t QueryFontRows(uint8_t) { return static_cast<uint8_t>(Pc.Rows - 1); }

uint16_t ReadVideoCell(uint16_t segment, uint16_t offset) {
  uint32_t i;
  if (!Physical(segment, offset, i)) return 0xFFFF;  // no memory there: the bus floats
  uint8_t low = Pc.VideoMemory[i];
  uint8_t high = i + 1 < wincon::kVideoSize ? Pc.VideoMemory[i + 1] : 0xFF;
  return static_cast<uint16_t>(low | high << 8);
}

void WriteVideoCell(uint16_t segment, uint16_t offset, uint16_t cell) {
  uint32_t i;
  if (!Physical(segment, offset, i)) return;
  StoreByte(i, static_cast<uint8_t>(cell & 0xFF));
  StoreByte(i + 1, static_cast<uint8_t>(cell >> 8));
  wincon::PresentIfDue();
}

// A VGA has no snow; still, a program that polls the retrace bits must see them change.
uint8_t ReadCgaStatus() {
  retraceToggle ^= 0x09;
  return retraceToggle;
}

void DisableInterrupts() {}
void EnableInterrupts() {}

}  // namespace machine
