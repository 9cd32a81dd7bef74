/*
 * Turns one decoded report into calls on the shared driver: pointer first, then buttons or wheel.
 * A report names one button but the driver is handed the whole held set, so that set is rebuilt
 * from m.Buttons.
 */
#include "platform/host/terminal/mouse_driver.h"

namespace terminal {
namespace {

// Driver bits of the terminal's button numbers 0 left, 1 middle, 2 right.
uint16_t ButtonBit(uint8_t button) {
  switch (button) {
    case 0: return mouse_driver::kLeft;
    case 1: return mouse_driver::kMiddle;
    case 2: return mouse_driver::kRight;
    // No bit, so a press with button 3 leaves the held set unchanged.
    default: return 0;
  }
}

}  // namespace

void ApplyMouseReport(MouseDriver& m, const MouseReport& r, uint32_t nowMs) {
  // Done for wheel reports too; a Move needs nothing more.
  bool moved = mouse_driver::PointerAt(m, r.Column, r.Row);
  switch (r.Action) {
    case MouseAction::Press:
      // With left already down, a right press passes both bits.
      mouse_driver::ButtonsHeld(m, static_cast<uint16_t>(m.Buttons | ButtonBit(r.Button)), moved, nowMs);
      break;
    case MouseAction::Release:
      // The old encoding does not say which: all are up.
      mouse_driver::ButtonsHeld(m, r.Button > 2 ? 0 : static_cast<uint16_t>(m.Buttons & ~ButtonBit(r.Button)),
                                moved, nowMs);
      break;
    case MouseAction::Move: break;
    case MouseAction::WheelUp: mouse_driver::TurnWheel(m, mouse_driver::Wheel::Up); break;
    case MouseAction::WheelDown: mouse_driver::TurnWheel(m, mouse_driver::Wheel::Down); break;
    case MouseAction::WheelLeft: mouse_driver::TurnWheel(m, mouse_driver::Wheel::Left); break;
    case MouseAction::WheelRight: mouse_driver::TurnWheel(m, mouse_driver::Wheel::Right); break;
  }
}

}  // namespace terminal
