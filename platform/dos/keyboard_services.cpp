// The keyboard through the BIOS (INT 16h); a Ctrl-C in the buffer counts as Ctrl-Break.
#include "platform/dos/interrupt.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t kCtrlC = 0x2E03;
constexpr uint16_t kAfterCtrlBreak = 0x0000;  // what the BIOS buffers after its INT 1Bh

}  // namespace

namespace dos {

void DropBreakKeys() {
  for (int kept = 0; kept < 16; ++kept) {  // the BIOS buffer holds 15
    Registers r;
    r.ax = 0x0100;
    Interrupt<0x16>(r);
    if (r.zero || (r.ax != kCtrlC && r.ax != kAfterCtrlBreak)) return;
    r.ax = 0x0000;
    Interrupt<0x16>(r);
  }
}

}  // namespace dos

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
