/*
 * Keeps the one emulated PC, whose current mode decides which adapter's memory is read as the
 * screen.
 */
#include "platform/host/terminal/emulated_pc.h"

namespace terminal {

EmulatedPc Pc;

namespace {

uint32_t ScreenBase() { return Pc.Mode == 7 ? 0xB0000 : 0xB8000; }

}  // namespace

void StartPc(bool mono, uint8_t rows) {
  Pc.Mode = mono ? 7 : 3;
  Pc.Rows = rows;
  video_memory::ResetVideo(Pc, Pc.Mode);
  Pc.ToneOn = false;
  Pc.BellPending = false;
}

// VideoMemory starts at PC address kVideoBase, so subtracting it turns the address into an offset.
const uint8_t* ScreenCells() { return Pc.VideoMemory + (ScreenBase() - kVideoBase); }

bool MonoMode() { return Pc.Mode == 7; }

}  // namespace terminal
