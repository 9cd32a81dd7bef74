// The PC behind machine.h on a terminal: video memory of both adapters, the video mode,
// the cursor. Everything the presentation reads lives here.
#pragma once
#include <cstdint>

namespace terminal {

// Physical B0000h to C7FFFh: every offset of segments B000h and B800h, overlapping as on
// a PC (B000:8000 is B800:0000).
constexpr uint32_t kVideoBase = 0xB0000;
constexpr uint32_t kVideoSize = 0x18000;

struct EmulatedPc {
  uint8_t VideoMemory[kVideoSize];
  uint8_t Mode = 3;
  uint8_t Rows = 25;  // text rows, from the terminal's height at start-up
  uint8_t CursorRow[8] = {};
  uint8_t CursorColumn[8] = {};
  uint8_t CursorStart = 0x06;  // CH as last set (bit 5: off)
  uint8_t CursorEnd = 0x07;
  bool ScreenChanged = true;  // a visible cell or the cursor changed since the last frame
  bool ToneOn = false;
  bool BellPending = false;
};

extern EmulatedPc Pc;

// Power-on state: mode 7 for a terminal without colours, mode 3 otherwise; the screen
// blank in light grey on black; the cursor at the top left in the mode's usual shape.
void StartPc(bool mono, uint8_t rows);

// The mode's text screen (page 0) within VideoMemory.
const uint8_t* ScreenCells();
bool MonoMode();

}  // namespace terminal
