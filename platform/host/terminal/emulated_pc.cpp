#include "platform/host/terminal/emulated_pc.h"

namespace terminal {

EmulatedPc Pc;

namespace {

uint32_t ScreenBase() { return Pc.Mode == 7 ? 0xB0000 : 0xB8000; }

}  // namespace

void StartPc(bool mono, uint8_t rows) {
  Pc.Mode = mono ? 7 : 3;
  Pc.Rows = rows;
  // As the BIOS leaves it: the mode's 32 KiB blank, the rest as it came.
  uint32_t base = mono ? 0 : 0x8000;
  for (uint32_t i = base; i < base + 0x8000; i += 2) {
    Pc.VideoMemory[i] = ' ';
    Pc.VideoMemory[i + 1] = 0x07;
  }
  for (int page = 0; page < 8; ++page) Pc.CursorRow[page] = Pc.CursorColumn[page] = 0;
  Pc.CursorStart = mono ? 0x0B : 0x06;
  Pc.CursorEnd = mono ? 0x0C : 0x07;
  Pc.ScreenChanged = true;
  Pc.ToneOn = false;
  Pc.BellPending = false;
}

const uint8_t* ScreenCells() { return Pc.VideoMemory + (ScreenBase() - kVideoBase); }

bool MonoMode() { return Pc.Mode == 7; }

}  // namespace terminal
