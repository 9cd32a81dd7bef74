// The PC behind machine.h on a Windows console: video memory of both adapters, the
// video mode and cursor, the keyboard buffer and the mouse, and the console they are
// shown on and read from.
#pragma once
#include <cstdint>

#include "platform/shared/video_memory.h"
#include "platform/windows/console/mouse_pointer.h"

struct _INPUT_RECORD;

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
extern MouseDriver Mouse;

// Takes the console over: the program's own screen buffer made active, the input modes
// set (mouse on, quick-edit off), the control handler installed. On failure it has
// written a one-line message to standard error and returns the exit code (1).
int StartConsole();

// Gives the console back as it was: the old screen buffer and every mode. Runs once;
// later calls (and calls from the control handler's thread) do nothing.
void RestoreConsole();

// Sends the cells that changed since the last frame, and the cursor; true when it sent
// anything.
bool Present();
// A cell was stored: present when the last frame is 50 ms old (looking at the clock
// once in a few stores).
void PresentIfDue();
// During long work, and in a wait: present when the last frame is 50 ms old.
void PresentWhenLate();
// Forgets what the console shows, so that the next frame sends every cell.
void RedrawEverything();

// Takes the input records waiting, waiting up to timeoutMs for the first (or for a
// break through the control handler).
void PumpInput(uint32_t timeoutMs);
// What PumpInput does with records read from the console.
void TakeInputRecords(const _INPUT_RECORD* records, unsigned count);

// The program polls as a DOS program does, again and again. Once it has asked this many
// times in a row with nothing new (no record taken, no frame sent), a poll sleeps in one
// wait until input, a break, the next due frame or kIdleWaitMs: an idle program wakes
// about once a second, and a key or a mouse record is still taken at once.
constexpr unsigned kBusyLooks = 4;
constexpr uint32_t kIdleWaitMs = 1000;
// How long the next poll of the program's wait loops may sleep.
uint32_t IdleTimeoutMs();
// Something happened (a record taken, a frame sent): the next polls do not sleep.
void NoteActivity();

// Tests: the polls PumpInput was asked for since the last reset, those that might not
// wait at all, and the last one's timeout.
struct InputPolls {
  uint32_t Count = 0;
  uint32_t WithoutWait = 0;
  uint32_t LastTimeoutMs = 0;
};
extern InputPolls Polls;
bool KeyQueued();
uint16_t TakeKey();
// Ctrl-C or Ctrl-Break came since the last call.
bool TakeBreak();

}  // namespace wincon
