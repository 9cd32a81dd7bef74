// The program's handlers and its end: vectors kept at start-up and put back on every
// way out, the break flag, the critical-error record, standard output, exit.
#include "platform/dos/interrupt.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"
#include "platform/program.h"

extern "C" {
// Set by the handlers in start.S through CS: the program's one segment.
volatile uint8_t DosBreakFlag = 0;
volatile uint16_t DosDeviceErrorCode = 0;
volatile uint8_t DosDeviceErrorPending = 0;
void DosBreakHandler();
void DosCriticalErrorHandler();
void DosDivideErrorHandler();
[[noreturn]] void DosDivideError(uint32_t place);
}

namespace {

struct Vector {
  uint8_t Number;
  void (*Handler)();
  uint16_t Offset, Segment;  // as before the program
};

Vector vectors[] = {
    {0x00, DosDivideErrorHandler, 0, 0},
    {0x1B, DosBreakHandler, 0, 0},
    {0x23, DosBreakHandler, 0, 0},
    {0x24, DosCriticalErrorHandler, 0, 0},
};
bool installed = false;

uint16_t CodeSegment() {
  uint16_t cs;
  asm volatile("movw %%cs, %w0" : "=r"(cs));
  return cs;
}

// The table entry as one unit: no interrupt may see half a vector.
void SetVector(uint8_t number, uint16_t offset, uint16_t segment) {
  machine::DisableInterrupts();
  dos::SetFarWord(0, static_cast<uint16_t>(number * 4), offset);
  dos::SetFarWord(0, static_cast<uint16_t>(number * 4 + 2), segment);
  machine::EnableInterrupts();
}

}  // namespace

extern "C" void DosDivideError(uint32_t place) {
  RunTimeError(200, reinterpret_cast<const void*>(place));
  for (;;) {
  }
}

namespace dos {

void InstallHandlers() {
  const uint16_t cs = CodeSegment();
  for (Vector& v : vectors) {
    v.Offset = FarWord(0, static_cast<uint16_t>(v.Number * 4));
    v.Segment = FarWord(0, static_cast<uint16_t>(v.Number * 4 + 2));
  }
  installed = true;
  for (const Vector& v : vectors) SetVector(v.Number, static_cast<uint16_t>(Near(reinterpret_cast<const void*>(v.Handler))), cs);
}

void RestoreVectors() {
  if (!installed) return;
  installed = false;
  for (const Vector& v : vectors) SetVector(v.Number, v.Offset, v.Segment);
}

void NoteBreak() { DosBreakFlag = 1; }

}  // namespace dos

namespace machine {

bool BreakPressed() {
  if (DosBreakFlag == 0) return false;
  DosBreakFlag = 0;
  return true;
}

bool TakeDeviceError(uint8_t& code) {
  if (DosDeviceErrorPending == 0) return false;
  DosDeviceErrorPending = 0;
  code = static_cast<uint8_t>(DosDeviceErrorCode & 0xFF);
  return true;
}

void RestoreStartupState() {
  dos::AbandonReplacement();
  dos::RestoreVectors();
}

void WriteStandardOutput(const char* bytes, uint16_t count) {
  dos::Registers r;
  r.ax = 0x4000;
  r.bx = 1;
  r.cx = count;
  r.dx = dos::Near(bytes);
  dos::DosCall(r);
}

void EndProgram(uint8_t code) {
  RestoreStartupState();
  dos::DropBreakKeys();
  dos::Registers r;
  r.ax = 0x4C00u | code;
  dos::Interrupt<0x21>(r);
  for (;;) {
  }
}

}  // namespace machine
