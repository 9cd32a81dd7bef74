// The keyboard through the BIOS (INT 16h); a Ctrl-C in the buffer counts as Ctrl-Break.
#include "platform/dos/interrupt.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t kCtrlC = 0x2E03;

}  // namespace

// dos::DropBreakKeys (runtime.h) by hand: the compiler's 32-bit code for it cost the heap
// more than a hundred bytes. At most 16 keys (the BIOS buffer holds 15).
asm(R"(
        .section .text.DropBreakKeys, "ax"
        .globl  _ZN3dos13DropBreakKeysEv
_ZN3dos13DropBreakKeysEv:
        pushal
        movw    $16, %cx
1:      movb    $0x01, %ah
        int     $0x16
        jz      3f
        cmpw    $0x2E03, %ax            # Ctrl-C
        je      2f
        testw   %ax, %ax                # what the BIOS buffers after Ctrl-Break
        jnz     3f
2:      movb    $0x00, %ah
        int     $0x16
        loop    1b
3:      popal
        retl
        .previous
)");

namespace machine {

bool KeyWaiting() {
  dos::Registers r;
  r.ax = 0x0100;
  dos::Interrupt<0x16>(r);
  if (r.zero) return false;
  if (r.ax == kCtrlC) dos::NoteBreak();
  return true;
}

uint16_t ReadKey() {
  dos::Registers r;
  r.ax = 0x0000;
  dos::Interrupt<0x16>(r);
  if (r.ax == kCtrlC) dos::NoteBreak();
  return static_cast<uint16_t>(r.ax);
}

}  // namespace machine
