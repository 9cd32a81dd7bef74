// Software interrupts and far memory for the DOS backend's own use. The compiler keeps
// values in 32-bit registers, which not every BIOS or resident program preserves: each
// call hands over and takes back the low halves of all six general registers (16-bit
// fields: the code that fills them is smaller), and saves EBP, EBX, ESI, EDI, DS and ES.
#pragma once
#include <cstdint>

namespace dos {

// Not cleared: every call sets each register its function reads (a zero it relies on
// too), the rest go in as they happen to be; the heap is short of the bytes clearing cost.
struct Registers {
  uint16_t ax, bx, cx, dx, si, di;
  bool carry;  // DOS: the call failed, AX holds the error code
  bool zero;   // INT 16h AH=01h: no key waiting
};

// In start.S: one routine hands the registers over and takes them back, around a call of
// a two-instruction stub (INT n, RET) for the vector; one copy of that code serves all.
extern "C" void DosInterrupt(Registers& r, void (*stub)());
extern "C" void DosInt10(), DosInt15(), DosInt16(), DosInt21(), DosInt33();
static_assert(__builtin_offsetof(Registers, di) == 10 && __builtin_offsetof(Registers, carry) == 12 &&
                  __builtin_offsetof(Registers, zero) == 13,
              "start.S reads and writes Registers at these offsets");

template <uint8_t N>
inline void Interrupt(Registers& r) {
  static_assert(N == 0x10 || N == 0x15 || N == 0x16 || N == 0x21 || N == 0x33, "a vector without a stub");
  DosInterrupt(r, N == 0x10   ? DosInt10
                  : N == 0x15 ? DosInt15
                  : N == 0x16 ? DosInt16
                  : N == 0x21 ? DosInt21
                              : DosInt33);
}

// The 16-bit offset of a near object: code, data, heap and stack share one segment.
inline uint32_t Near(const void* p) { return reinterpret_cast<uintptr_t>(p) & 0xFFFF; }

// INT 21h with AH (and AL) in ax: 0 on success, else the DOS error code in AX.
inline uint16_t DosCall(Registers& r) {
  Interrupt<0x21>(r);
  return r.carry ? r.ax : 0;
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
