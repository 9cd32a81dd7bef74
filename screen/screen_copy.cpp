// Blocks of cells between video memory and a caller's buffer.
#include "screen/cursor.h"
#include "screen/video.h"

// LoadCell and StoreCell wait for a retrace per cell when the adapter needs it and keep
// the buffer side of each step outside the stretch with interrupts off.
void CopyFromScreen(uint16_t segment, uint16_t offset, uint16_t* buffer, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    buffer[i] = LoadCell(segment, offset);
    offset = static_cast<uint16_t>(offset + 2);
  }
}

void CopyToScreen(const uint16_t* buffer, uint16_t segment, uint16_t offset, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t cell = buffer[i];
    StoreCell(segment, offset, cell);
    offset = static_cast<uint16_t>(offset + 2);
  }
}
