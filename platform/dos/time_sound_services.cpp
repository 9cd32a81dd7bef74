// Waits on the BIOS (INT 15h AH=86h, or the timer tick at 0040:006C where that call is
// missing) and the speaker through the timer's channel 2 (ports 42h, 43h, 61h).
#include "platform/dos/interrupt.h"
#include "platform/machine.h"

namespace {

uint8_t InPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

void OutPort(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

uint16_t Ticks() { return dos::FarWord(0x40, 0x6C); }

}  // namespace

namespace machine {

void WaitMilliseconds(uint16_t ms) {
  const uint32_t micro = static_cast<uint32_t>(ms) * 1000u;
  dos::Registers r;
  r.ax = 0x8600;
  r.cx = static_cast<uint16_t>(micro >> 16);
  r.dx = static_cast<uint16_t>(micro);
  dos::Interrupt<0x15>(r);
  if (!r.carry) return;
  // One tick is about 55 ms; waiting in whole ticks errs on the long side.
  uint16_t ticks = static_cast<uint16_t>(ms / 55u + 1u);
  uint16_t last = Ticks();
  while (ticks > 0) {
    uint16_t now = Ticks();
    if (now != last) {
      last = now;
      --ticks;
    }
  }
}

void ToneOn(uint16_t hz) {
  if (hz < 19) hz = 19;  // the divisor must fit 16 bits
  const uint16_t divisor = static_cast<uint16_t>(1193182u / hz);
  OutPort(0x43, 0xB6);
  OutPort(0x42, static_cast<uint8_t>(divisor));
  OutPort(0x42, static_cast<uint8_t>(divisor >> 8));
  OutPort(0x61, static_cast<uint8_t>(InPort(0x61) | 0x03));
}

void ToneOff() { OutPort(0x61, static_cast<uint8_t>(InPort(0x61) & ~0x03)); }

}  // namespace machine
