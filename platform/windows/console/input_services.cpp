// The keyboard, mouse, time and break groups of machine.h on a console. Every wait of
// the program shows the frame first; a program that keeps asking with nothing new
// sleeps in its polls until something comes.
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

uint16_t MouseVectorOffset() { return 0x0E2C; }  // a driver is always there

uint16_t MouseReset() {
  mouse_driver::ResetMouse(Mouse, wincon::Pc.Rows);
  return 0xFFFF;
}

void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  if (wincon::Present()) wincon::NoteActivity();
  mouse_driver::StartReading(Mouse, static_cast<uint32_t>(GetTickCount64()));
  wincon::PumpInput(wincon::IdleTimeoutMs());
  buttons = mouse_driver::ReadButtons(Mouse, static_cast<uint32_t>(GetTickCount64()));
  if (buttons != 0) wincon::NoteActivity();  // a held button repeats at its own pace
  x = static_cast<uint16_t>(Mouse.X);
  y = static_cast<uint16_t>(Mouse.Y);
}

void MouseSetPosition(uint16_t x, uint16_t y) { mouse_driver::PlaceMouse(Mouse, x, y); }

uint16_t MouseButtonPresses(uint16_t button) {
  wincon::PumpInput(0);
  return mouse_driver::TakeMousePresses(Mouse, button);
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

int windows::StartConsole() { return wincon::StartConsole(); }
void windows::DuringLongWork() { wincon::PresentWhenLate(); }
