// The keyboard, time and break groups of machine.h on a console, and the shared mouse
// group's hooks. Every wait of the program shows the frame first; a program that keeps
// asking with nothing new sleeps in its polls until something comes.
#include "platform/windows/win32.h"

#include "platform/machine.h"
#include "platform/windows/console/console_pc.h"
#include "platform/windows/windows_backend.h"

using wincon::Mouse;

namespace machine {

bool KeyWaiting() {
  if (wincon::Present()) wincon::NoteActivity();
  if (!wincon::KeyQueued()) wincon::PumpInput(wincon::IdleTimeoutMs());
  if (!wincon::KeyQueued()) return false;
  wincon::NoteActivity();
  return true;
}

uint16_t ReadKey() {
  wincon::Present();
  while (!wincon::KeyQueued()) wincon::PumpInput(wincon::kIdleWaitMs);
  wincon::NoteActivity();
  return wincon::TakeKey();
}

bool BreakPressed() {
  wincon::PumpInput(0);
  return wincon::TakeBreak();
}

void WaitMilliseconds(uint16_t ms) {
  wincon::Present();
  ULONGLONG deadline = GetTickCount64() + ms;
  for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64())
    wincon::PumpInput(static_cast<uint32_t>(deadline - now));
}

// No speaker of its own on a console: a tone rings the console's bell once, when it
// begins, as a terminal's bell on the host.
void ToneOn(uint16_t) {
  if (!wincon::Pc.ToneOn) wincon::Pc.BellPending = true;
  wincon::Pc.ToneOn = true;
}
void ToneOff() { wincon::Pc.ToneOn = false; }

}  // namespace machine

namespace mouse_driver {

MouseDriver& EmulatedMouse() { return Mouse; }
int MouseRows() { return wincon::Pc.Rows; }
void MouseStarted() {}  // the console sends mouse records from the start
uint32_t MouseNowMs() { return static_cast<uint32_t>(GetTickCount64()); }

void WaitForMouseInput() {
  if (wincon::Present()) wincon::NoteActivity();
  wincon::PumpInput(wincon::IdleTimeoutMs());
}

void MouseRead(uint16_t buttons) {
  if (buttons != 0) wincon::NoteActivity();  // a held button repeats at its own pace
}

void TakeMouseInput() { wincon::PumpInput(0); }

}  // namespace mouse_driver

int windows::StartConsole() { return wincon::StartConsole(); }
void windows::DuringLongWork() { wincon::PresentWhenLate(); }
