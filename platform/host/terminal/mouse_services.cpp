// The shared mouse group's hooks on a terminal: the driver answers from the terminal's
// mouse reports.
#include "platform/host/terminal/emulated_pc.h"
#include "platform/host/terminal/input_pump.h"
#include "platform/host/terminal/monotonic_clock.h"
#include "platform/host/terminal/presenter.h"
#include "platform/host/terminal/tty_device.h"
#include "platform/shared/mouse_driver.h"

namespace mouse_driver {

MouseDriver& EmulatedMouse() { return terminal::Mouse; }
int MouseRows() { return terminal::Pc.Rows; }
void MouseStarted() { terminal::EnableMouseReporting(); }
uint32_t MouseNowMs() { return static_cast<uint32_t>(terminal::MonotonicMs()); }

void WaitForMouseInput() {
  if (terminal::Present()) terminal::NoteActivity();
  terminal::NoteMouseWait();
  terminal::PumpInput(terminal::IdleTimeoutMs());
}

void MouseRead(uint16_t) {}

void TakeMouseInput() { terminal::PumpInput(0); }

}  // namespace mouse_driver
