// The PC behind machine.h on a Windows console: video memory of both adapters, the
// video mode and cursor, the keyboard buffer and the mouse, and the console they are
// shown on and read from.
#pragma once
#include <cstdint>

#include "platform/shared/video_memory.h"
#include "platform/windows/console/mouse_pointer.h"

namespace wincon {

using video_memory::kVideoBase;
using video_memory::kVideoSize;
constexpr int kColumns = 80;
constexpr int kMaxRows = 200;

// Rows: from the console window's height at start-up.
struct ConsolePc : video_memory::VideoPc {
  bool ToneOn = false;
  bool BellPending = false;  // a tone began: the console's bell rings with the next frame
};

extern ConsolePc Pc;
extern MousePointer Mouse;

// Takes the console over: the program's own screen buffer made active, the input modes
// set (mouse on, quick-edit off), the control handler installed. On failure it has
// written a one-line message to standard error and returns the exit code (1).
int StartConsole();

// Gives the console back as it was: the old screen buffer and every mode. Runs once;
// later calls (and calls from the control handler's thread) do nothing.
void RestoreConsole();

// Sends the cells that changed since the last frame, and the cursor.
void Present();
// Present when the last frame is 50 ms old (during long work).
void PresentIfDue();
// Forgets what the console shows, so that the next frame sends every cell.
void RedrawEverything();

// Takes the input records waiting, waiting up to timeoutMs for the first.
void PumpInput(uint32_t timeoutMs);
bool KeyQueued();
uint16_t TakeKey();
// Ctrl-C or Ctrl-Break came since the last call.
bool TakeBreak();

}  // namespace wincon
