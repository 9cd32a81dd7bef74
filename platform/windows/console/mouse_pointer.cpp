#include "platform/windows/console/mouse_pointer.h"

namespace wincon {

namespace {

constexpr uint32_t kWheeled = 4, kHorizontalWheeled = 8;

}  // namespace

void ApplyMouseRecord(MouseDriver& m, const MouseRecord& r, uint32_t nowMs) {
  bool moved = mouse_driver::PointerAt(m, r.Column, r.Row);
  int16_t wheel = static_cast<int16_t>(r.ButtonState >> 16);
  if (r.Flags & kWheeled) mouse_driver::TurnWheel(m, wheel > 0 ? mouse_driver::Wheel::Up : mouse_driver::Wheel::Down);
  if (r.Flags & kHorizontalWheeled)
    mouse_driver::TurnWheel(m, wheel > 0 ? mouse_driver::Wheel::Right : mouse_driver::Wheel::Left);
  // The console's first three button bits are the driver's: left, right, middle.
  mouse_driver::ButtonsHeld(m, static_cast<uint16_t>(r.ButtonState & 7), moved, nowMs);
}

}  // namespace wincon
