// Video through the BIOS (INT 10h), cells through a segment register, the CGA port.
#include "platform/dos/interrupt.h"
#include "platform/machine.h"

namespace machine {

// One call answers both: AL holds the mode and BH the page, so AL = 83h comes out as mode 3.
void GetVideoMode(uint8_t& mode, uint8_t& page) {
  dos::Registers r;
  r.ax = 0x0F00;
  dos::Interrupt<0x10>(r);
  mode = static_cast<uint8_t>(r.ax & 0x7F);  // bit 7: the screen was not cleared
  page = static_cast<uint8_t>(r.bx >> 8);
}

// AH = 0 is the function that sets a mode, so the mode alone fills AX.
void SetVideoMode(uint8_t mode) {
  dos::Registers r;
  r.ax = mode;
  dos::Interrupt<0x10>(r);
}

void GetCursor(uint8_t page, uint8_t& row, uint8_t& column, uint8_t& startLine, uint8_t& endLine) {
  dos::Registers r;
  r.ax = 0x0300;
  r.bx = static_cast<uint16_t>(page << 8);
  dos::Interrupt<0x10>(r);
  row = static_cast<uint8_t>(r.dx >> 8);
  column = static_cast<uint8_t>(r.dx);
  startLine = static_cast<uint8_t>(r.cx >> 8);
  endLine = static_cast<uint8_t>(r.cx);
}

void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  dos::Registers r;
  r.ax = 0x0200;
  r.bx = static_cast<uint16_t>(page << 8);
  // DH takes the row and DL the column: row 2, column 5 gives 0205h.
  r.dx = static_cast<uint16_t>(row << 8 | column);
  dos::Interrupt<0x10>(r);
}

void SetCursorType(uint8_t startLine, uint8_t endLine) {
  dos::Registers r;
  r.ax = 0x0100;
  r.cx = static_cast<uint16_t>(startLine << 8 | endLine);
  dos::Interrupt<0x10>(r);
}

// The result is AL, not the size in BX: a BIOS that knows the call answers 1Ch there.
uint8_t QueryVideoStateSize() {
  dos::Registers r;
  r.ax = 0x1C00;
  r.cx = 0x0007;
  dos::Interrupt<0x10>(r);
  return static_cast<uint8_t>(r.ax);
}

// AL = 0 on entry also turns on the CPU's access to video memory, so this is more than a query.
uint8_t QueryVideoAddressing() {
  dos::Registers r;
  r.ax = 0x1200;
  r.bx = 0x32;
  dos::Interrupt<0x10>(r);
  return static_cast<uint8_t>(r.ax);
}

// A BIOS without this call leaves CX alone, so the caller gets its own value back and can tell.
uint16_t QueryEgaInformation(uint16_t cx) {
  dos::Registers r;
  r.ax = 0x1200;
  r.bx = 0x10;
  r.cx = cx;
  dos::Interrupt<0x10>(r);
  return static_cast<uint16_t>(r.cx);
}

// DL goes in as the caller's value for the same reason; an answer is the last row's number, 24 on
// a 25-line screen.
uint8_t QueryFontRows(uint8_t dl) {
  dos::Registers r;  // ES:BP come back as the font's address: both are saved around it
  r.ax = 0x1130;
  r.bx = 0;
  r.dx = dl;
  dos::Interrupt<0x10>(r);
  return static_cast<uint8_t>(r.dx);
}

uint16_t ReadVideoCell(uint16_t segment, uint16_t offset) { return dos::FarWord(segment, offset); }

void WriteVideoCell(uint16_t segment, uint16_t offset, uint16_t cell) {
  dos::SetFarWord(segment, offset, cell);
}

uint8_t ReadCgaStatus() {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(static_cast<uint16_t>(0x3DA)));
  return value;
}

// The memory clobber keeps the compiler from moving memory accesses across the switch. Pairs do
// not nest: the first EnableInterrupts turns interrupts on.
void DisableInterrupts() { asm volatile("cli" ::: "memory"); }
void EnableInterrupts() { asm volatile("sti" ::: "memory"); }

}  // namespace machine
