// The PC behind machine.h on a terminal: video memory of both adapters, the video mode,
// the cursor. Everything the presentation reads lives here.
#pragma once
#include <cstdint>

#include "platform/shared/video_memory.h"

namespace terminal {

using video_memory::kVideoBase;
using video_memory::kVideoSize;

// Rows: from the terminal's height at start-up.
struct EmulatedPc : video_memory::VideoPc {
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
