// The video group of machine.h over the VideoPc of a backend that emulates a VGA in text
// mode (nameconv_shared_video): the backend gives its VideoPc and shows it.
#include "platform/machine.h"
#include "platform/shared/video_memory.h"

using video_memory::EmulatedScreen;

namespace machine {

void GetVideoMode(uint8_t& mode, uint8_t& page) {
  mode = EmulatedScreen().Mode;
  // SetCursorPosition accepts other pages, but the active one is reported as 0.
  page = 0;
}

void SetVideoMode(uint8_t mode) {
  video_memory::SetVideoMode(EmulatedScreen(), mode);
  // The mode set only changes the VideoPc, so the redraw must come after it to show the new mode
  // and blanked cells.
  video_memory::RedrawEverything();
}

void GetCursor(uint8_t page, uint8_t& row, uint8_t& column, uint8_t& startLine, uint8_t& endLine) {
  video_memory::GetCursor(EmulatedScreen(), page, row, column, startLine, endLine);
}

void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  video_memory::SetCursorPosition(EmulatedScreen(), page, row, column);
}

void SetCursorType(uint8_t startLine, uint8_t endLine) {
  video_memory::SetCursorType(EmulatedScreen(), startLine, endLine);
}

uint8_t QueryVideoStateSize() { return video_memory::kVideoStateSize; }
uint8_t QueryVideoAddressing() { return video_memory::kVideoAddressing; }
uint16_t QueryEgaInformation(uint16_t) { return video_memory::kEgaInformation; }

// The answer is the last row's number, counted from 0: 25 rows give 24. The argument has no effect
// on it.
uint8_t QueryFontRows(uint8_t) { return static_cast<uint8_t>(EmulatedScreen().Rows - 1); }

uint16_t ReadVideoCell(uint16_t segment, uint16_t offset) {
  return video_memory::ReadVideoCell(EmulatedScreen(), segment, offset);
}

void WriteVideoCell(uint16_t segment, uint16_t offset, uint16_t cell) {
  // A store outside video memory is dropped and asks for no frame. One that lands does, even if
  // the cell already held that value, so long work made of cell writes keeps the display going.
  if (video_memory::WriteVideoCell(EmulatedScreen(), segment, offset, cell)) video_memory::PresentIfDue();
}

uint8_t ReadCgaStatus() { return video_memory::ReadCgaStatus(); }

// Both are empty: ReadCgaStatus changes its bits by being read, with no real retrace to time
// against.
void DisableInterrupts() {}
void EnableInterrupts() {}

}  // namespace machine
