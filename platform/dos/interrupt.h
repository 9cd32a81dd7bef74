// Software interrupts and far memory for the DOS backend's own use. The compiler keeps
// values in 32-bit registers, which not every BIOS or resident program preserves: each
// call hands over and takes back all six general registers, and saves EBP, DS and ES.
#pragma once
#include <cstdint>

namespace dos {

struct Registers {
  uint32_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  bool carry = false;  // DOS: the call failed, AX holds the error code
  bool zero = false;   // INT 16h AH=01h: no key waiting
};

template <uint8_t N>
inline void Interrupt(Registers& r) {
  uint32_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx, si = r.si, di = r.di;
  bool carry, zero;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushl %%ds\n\t"
      "pushl %%es\n\t"
      "int %[n]\n\t"
      "popl %%es\n\t"
      "popl %%ds\n\t"
      "popl %%ebp"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), "=@ccc"(carry), "=@ccz"(zero)
      : [n] "i"(N)
      : "memory");
  r.ax = ax & 0xFFFF;
  r.bx = bx & 0xFFFF;
  r.cx = cx & 0xFFFF;
  r.dx = dx & 0xFFFF;
  r.si = si & 0xFFFF;
  r.di = di & 0xFFFF;
  r.carry = carry;
  r.zero = zero;
}

// The 16-bit offset of a near object: code, data, heap and stack share one segment.
inline uint32_t Near(const void* p) { return reinterpret_cast<uintptr_t>(p) & 0xFFFF; }

// INT 21h with AH (and AL) in ax: 0 on success, else the DOS error code in AX.
inline uint16_t DosCall(Registers& r) {
  Interrupt<0x21>(r);
  return r.carry ? static_cast<uint16_t>(r.ax) : 0;
}

inline uint16_t FarWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("pushl %%es\n\tmovw %w1, %%es\n\tmovw %%es:(%k2), %w0\n\tpopl %%es"
               : "=r"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

inline void SetFarWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("pushl %%es\n\tmovw %w0, %%es\n\tmovw %w2, %%es:(%k1)\n\tpopl %%es"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
               : "memory");
}

}  // namespace dos
