// The mouse driver (INT 33h) and its vector's offset word at 0000:00CC.
#include "platform/dos/interrupt.h"
#include "platform/machine.h"

namespace machine {

uint16_t MouseVectorOffset() { return dos::FarWord(0, 0x33 * 4); }

uint16_t MouseReset() {
  dos::Registers r;
  r.ax = 0x0000;
  dos::Interrupt<0x33>(r);
  // AX is 0 when no mouse is found.
  return static_cast<uint16_t>(r.ax);
}

void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  dos::Registers r;
  r.ax = 0x0003;
  dos::Interrupt<0x33>(r);
  buttons = static_cast<uint16_t>(r.bx);
  // Positions are the driver's virtual pixels, 8 to a cell in 80-column text: x 632 is the last
  // column.
  x = static_cast<uint16_t>(r.cx);
  y = static_cast<uint16_t>(r.dx);
}

void MouseSetPosition(uint16_t x, uint16_t y) {
  dos::Registers r;
  r.ax = 0x0004;
  r.cx = x;
  r.dx = y;
  dos::Interrupt<0x33>(r);
}

uint16_t MouseButtonPresses(uint16_t button) {
  dos::Registers r;
  r.ax = 0x0005;
  r.bx = button;
  dos::Interrupt<0x33>(r);
  // BX takes the button in and brings the count out; the driver clears that count on each call, so
  // a press is reported once.
  return static_cast<uint16_t>(r.bx);
}

}  // namespace machine
