// The PC around the picker for the benchmark: a video memory nobody looks at, no mouse,
// and a keyboard that notes when the picker first waits for a key (its first page is
// on the screen by then) and answers Esc.
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "bench/folder/bench_machine.h"
#include "platform/machine.h"

namespace bench {

// Stays 0 until the first wait, so 0 also means that none has happened yet.
long long FirstWaitNanoseconds = 0;

long long Now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace bench

namespace {

uint8_t videoMemory[0x18000];  // B000:0000 to B800:FFFF
uint8_t cursorRow, cursorColumn, cursorStart = 6, cursorEnd = 7;

void NoteWait() {
  if (bench::FirstWaitNanoseconds == 0) bench::FirstWaitNanoseconds = bench::Now();
}

uint32_t Linear(uint16_t segment, uint16_t offset) {
  // 0xB800 - 0xB000 is 0x800, times 16: B800:0000 lands at 0x8000 in videoMemory.
  return (static_cast<uint32_t>(segment - 0xB000) << 4) + offset;
}

}  // namespace

void machine::GetVideoMode(uint8_t& mode, uint8_t& page) { mode = 3, page = 0; }
void machine::SetVideoMode(uint8_t) {}
// One cursor serves all pages: the page argument is ignored here and in SetCursorPosition.
void machine::GetCursor(uint8_t, uint8_t& row, uint8_t& column, uint8_t& startLine, uint8_t& endLine) {
  row = cursorRow, column = cursorColumn, startLine = cursorStart, endLine = cursorEnd;
}
void machine::SetCursorPosition(uint8_t, uint8_t row, uint8_t column) { cursorRow = row, cursorColumn = column; }
void machine::SetCursorType(uint8_t startLine, uint8_t endLine) { cursorStart = startLine, cursorEnd = endLine; }
uint8_t machine::QueryVideoStateSize() { return 0x1C; }
uint8_t machine::QueryVideoAddressing() { return 0x12; }
uint16_t machine::QueryEgaInformation(uint16_t cx) { return cx; }
uint8_t machine::QueryFontRows(uint8_t) { return 24; }
uint16_t machine::ReadVideoCell(uint16_t segment, uint16_t offset) {
  uint32_t at = Linear(segment, offset);
  // Both bytes of the cell must fit: B800:FFFF is 0x17FFF, whose second byte would lie past the
  // array, so it reads as 0.
  return at + 1 < sizeof videoMemory ? static_cast<uint16_t>(videoMemory[at] | videoMemory[at + 1] << 8) : 0;
}
void machine::WriteVideoCell(uint16_t segment, uint16_t offset, uint16_t cell) {
  uint32_t at = Linear(segment, offset);
  if (at + 1 >= sizeof videoMemory) return;
  videoMemory[at] = static_cast<uint8_t>(cell);
  videoMemory[at + 1] = static_cast<uint8_t>(cell >> 8);
}
// Bits 0 and 3 stay set, so a loop waiting for either to rise ends at once, but one waiting for a
// fall would never end.
uint8_t machine::ReadCgaStatus() { return 0x09; }
void machine::DisableInterrupts() {}
void machine::EnableInterrupts() {}

// A key is reported on every poll, so a caller that polls before ReadKey has its wait noted here
// already.
bool machine::KeyWaiting() {
  NoteWait();
  return true;
}
uint16_t machine::ReadKey() {
  NoteWait();
  return 0x011B;  // Esc
}

uint16_t machine::MouseVectorOffset() { return 0; }
uint16_t machine::MouseReset() { return 0; }
void machine::MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  // A caller that looks at the mouse before the keyboard is waiting too.
  NoteWait();
  buttons = x = y = 0;
}
void machine::MouseSetPosition(uint16_t, uint16_t) {}
uint16_t machine::MouseButtonPresses(uint16_t) { return 0; }

// Returns at once, so pauses add nothing to the measured time.
void machine::WaitMilliseconds(uint16_t) {}
void machine::ToneOn(uint16_t) {}
void machine::ToneOff() {}
bool machine::BreakPressed() { return false; }

void machine::RestoreStartupState() {}
void machine::WriteStandardOutput(const char* bytes, uint16_t count) {
  ssize_t ignored = write(1, bytes, count);
  (void)ignored;
}
// _exit skips exit handlers and the flushing of stdio buffers, so output still buffered there is
// lost.
void machine::EndProgram(uint8_t code) { _exit(code); }
