// Single accesses to video memory, each after a retrace wait when the adapter snows.
#include "platform/machine.h"
#include "screen/video.h"

namespace {

// Called with interrupts off. Returns at the start of a horizontal retrace, or at
// once inside a vertical one. A horizontal retrace already under way is let pass,
// because the access might not fit into what is left of it.
void RetraceWait() {
  for (;;) {
    uint8_t status = machine::ReadCgaStatus();
    if (status & 0x08) return;
    if (!(status & 0x01)) break;
  }
  while (!(machine::ReadCgaStatus() & 0x01)) {
  }
}

}  // namespace

uint16_t LoadCell(uint16_t segment, uint16_t offset) {
  if (!SnowCheck) return machine::ReadVideoCell(segment, offset);
  machine::DisableInterrupts();
  RetraceWait();
  uint16_t cell = machine::ReadVideoCell(segment, offset);
  machine::EnableInterrupts();
  return cell;
}

void StoreCell(uint16_t segment, uint16_t offset, uint16_t cell) {
  if (!SnowCheck) {
    machine::WriteVideoCell(segment, offset, cell);
    return;
  }
  machine::DisableInterrupts();
  RetraceWait();
  machine::WriteVideoCell(segment, offset, cell);
  machine::EnableInterrupts();
}
