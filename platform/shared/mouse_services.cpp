// The mouse group of machine.h over the shared mouse driver: the backend feeds the
// driver and gives the hooks of mouse_driver.h. A read begins before its wait for
// input, so that a press that comes while it waits latches.
#include "platform/machine.h"
#include "platform/shared/mouse_driver.h"

using mouse_driver::EmulatedMouse;

namespace machine {

uint16_t MouseVectorOffset() { return 0x0E2C; }  // a driver is always there

uint16_t MouseReset() {
  mouse_driver::ResetMouse(EmulatedMouse(), mouse_driver::MouseRows());
  mouse_driver::MouseStarted();
  return 0xFFFF;
}

void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  mouse_driver::MouseDriver& m = EmulatedMouse();
  mouse_driver::StartReading(m, mouse_driver::MouseNowMs());
  mouse_driver::WaitForMouseInput();
  buttons = mouse_driver::ReadButtons(m, mouse_driver::MouseNowMs());
  mouse_driver::MouseRead(buttons);
  x = static_cast<uint16_t>(m.X);
  y = static_cast<uint16_t>(m.Y);
}

void MouseSetPosition(uint16_t x, uint16_t y) { mouse_driver::PlaceMouse(EmulatedMouse(), x, y); }

uint16_t MouseButtonPresses(uint16_t button) {
  mouse_driver::TakeMouseInput();
  return mouse_driver::TakeMousePresses(EmulatedMouse(), button);
}

}  // namespace machine
