// The mouse driver group of machine.h on a terminal: the driver answers from the
// terminal's mouse reports.
#include "platform/host/terminal/emulated_pc.h"
#include "platform/host/terminal/input_pump.h"
#include "platform/host/terminal/monotonic_clock.h"
#include "platform/host/terminal/presenter.h"
#include "platform/host/terminal/tty_device.h"
#include "platform/machine.h"

using terminal::Mouse;

namespace machine {

uint16_t MouseVectorOffset() { return 0x0E2C; }  // a driver is always there

uint16_t MouseReset() {
  terminal::ResetMouse(Mouse, terminal::Pc.Rows);
  terminal::EnableMouseReporting();
  return 0xFFFF;
}

void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  if (terminal::Present()) terminal::NoteActivity();
  terminal::StartReading(Mouse, static_cast<uint32_t>(terminal::MonotonicMs()));
  terminal::NoteMouseWait();
  terminal::PumpInput(terminal::IdleTimeoutMs());
  buttons = terminal::ReadButtons(Mouse, static_cast<uint32_t>(terminal::MonotonicMs()));
  x = static_cast<uint16_t>(Mouse.X);
  y = static_cast<uint16_t>(Mouse.Y);
}

void MouseSetPosition(uint16_t x, uint16_t y) { terminal::PlaceMouse(Mouse, x, y); }

uint16_t MouseButtonPresses(uint16_t button) {
  terminal::PumpInput(0);
  return terminal::TakeMousePresses(Mouse, button);
}

}  // namespace machine
