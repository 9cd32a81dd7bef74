// The hardware cursor of the active display page, through the BIOS.
#include "screen/cursor.h"

#include "platform/machine.h"

namespace {

uint8_t ActivePage() {
  uint8_t mode = 0;
  uint8_t page = 0;
  machine::GetVideoMode(mode, page);
  return page;
}

}  // namespace

void QueryCursor(uint8_t& column, uint8_t& row, uint8_t& startLine, uint8_t& endLine) {
  uint8_t dh = 0, dl = 0, ch = 0, cl = 0;
  machine::GetCursor(ActivePage(), dh, dl, ch, cl);
  column = static_cast<uint8_t>(dl + 1);
  row = static_cast<uint8_t>(dh + 1);
  // Dropping the off bit reports a switched-off cursor by its scan lines, so that
  // giving them back makes it visible.
  startLine = ch & 0x0F;
  endLine = cl & 0x0F;
}

void PlaceCursor(uint8_t column, uint8_t row) {
  machine::SetCursorPosition(ActivePage(), static_cast<uint8_t>(row - 1),
                             static_cast<uint8_t>(column - 1));
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
  if (startLine == 0 && endLine == 0) {
    machine::SetCursorType(0x20, 0x00);  // bit 5 of CH: cursor off
    return;
  }
  machine::SetCursorType(startLine, endLine);
}

void HideCursor() { SetCursorShape(0, 0); }
