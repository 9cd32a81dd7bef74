/*
 * Passes the page's pointer events to the shared mouse driver, placing the pointer before a button
 * change.
 */
#include "platform/web/pointer.h"

namespace web {

void PointerOverCell(MouseDriver& m, int column, int row) { mouse_driver::PointerAt(m, column, row); }

void PointerButton(MouseDriver& m, int column, int row, int button, bool down, uint32_t nowMs) {
  bool moved = mouse_driver::PointerAt(m, column, row);
  // Other buttons still move the pointer but change no button state.
  if (button < 0 || button > 2) return;
  // The page's numbers are the driver's bit positions.
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  mouse_driver::ButtonsHeld(m, static_cast<uint16_t>(down ? m.Buttons | bit : m.Buttons & ~bit), moved, nowMs);
}

}  // namespace web
