// The keyboard through the BIOS (INT 16h); a Ctrl-C in the buffer counts as Ctrl-Break.
#include "platform/dos/interrupt.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t kCtrlC = 0x2E03;

}  // namespace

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
