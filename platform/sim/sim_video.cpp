// The sim's video adapter: video memory of both adapters, BIOS video answers, the CGA
// status port, interrupts and the cursor.
#include <cstdio>

#include "platform/machine.h"
#include "platform/sim/sim_state.h"

namespace {

using sim::detail::S;

// Byte index into the sim's video memory of segment:offset, or -1 outside it.
long VideoIndex(uint16_t segment, uint16_t offset) {
  // B800:0000 is linear 0xB8000 and gives index 0x8000. A cell takes two bytes, so the last byte
  // of the memory is refused as a start; callers may then use index and index + 1.
  long linear = static_cast<long>(segment) * 16 + offset;
  long index = linear - 0xB0000L;
  if (index < 0 || index + 1 >= static_cast<long>(S().memory.size())) return -1;
  return index;
}

void Log(const std::string& what) {
  if (S().logOn) S().log.push_back(what);
}

// Mode 7 puts the text at B000, every other mode at B800. The screen helpers below all go through
// this, so they follow the mode.
uint16_t TextSegment() { return S().mode == 7 ? 0xB000 : 0xB800; }

bool HasEgaBios() { return S().adapter == sim::Adapter::Ega || S().adapter == sim::Adapter::Vga; }

}  // namespace

namespace machine {

void GetVideoMode(uint8_t& mode, uint8_t& page) {
  mode = S().mode;
  page = 0;
}

// The program's mode set: it counts the call, blanks 50 rows of 80 cells and homes the cursor. The
// function of the same name in namespace sim only changes the mode. The index needs no check, as
// 8000 bytes from either segment stay inside the memory.
void SetVideoMode(uint8_t mode) {
  S().mode = mode;
  ++S().modeSets;
  uint16_t seg = TextSegment();
  for (uint16_t off = 0; off < 80 * 50 * 2; off += 2) {
    long i = VideoIndex(seg, off);
    S().memory[i] = ' ';
    S().memory[i + 1] = 0x07;
  }
  S().cursorRow = S().cursorColumn = 0;
}

void GetCursor(uint8_t page, uint8_t& row, uint8_t& column, uint8_t& startLine, uint8_t& endLine) {
  (void)page;
  row = S().cursorRow;
  column = S().cursorColumn;
  startLine = S().cursorStart;
  endLine = S().cursorEnd;
}

void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  (void)page;
  S().cursorRow = row;
  S().cursorColumn = column;
}

void SetCursorType(uint8_t startLine, uint8_t endLine) {
  S().cursorStart = startLine;
  S().cursorEnd = endLine;
}

uint8_t QueryVideoStateSize() { return S().adapter == sim::Adapter::Vga ? 0x1C : 0x00; }

uint8_t QueryVideoAddressing() { return S().adapter == sim::Adapter::Vga ? 0x12 : 0x00; }

// Without an EGA or VGA the argument comes back unchanged, like a register that a BIOS call does
// not touch. QueryFontRows does the same with dl, also when the test sets its answer to 0.
uint16_t QueryEgaInformation(uint16_t cx) { return HasEgaBios() ? 0x0003 : cx; }

uint8_t QueryFontRows(uint8_t dl) {
  if (!HasEgaBios() || S().fontRowsAnswer == 0) return dl;
  return S().fontRowsAnswer;
}

uint16_t ReadVideoCell(uint16_t segment, uint16_t offset) {
  Log("load");
  long i = VideoIndex(segment, offset);
  if (i < 0) return 0xFFFF;
  return static_cast<uint16_t>(S().memory[i] | (S().memory[i + 1] << 8));
}

// The write is logged and counted even when the address lies outside video memory and nothing is
// stored. The low byte is the character, the high byte the attribute: 0x0741 is "A" with attribute
// 07.
void WriteVideoCell(uint16_t segment, uint16_t offset, uint16_t cell) {
  Log("store");
  ++S().cellWrites;
  long i = VideoIndex(segment, offset);
  if (i < 0) return;
  S().memory[i] = static_cast<uint8_t>(cell & 0xFF);
  S().memory[i + 1] = static_cast<uint8_t>(cell >> 8);
}

uint8_t ReadCgaStatus() {
  auto& st = S();
  uint8_t v = 0x09;  // without a sequence: always in vertical retrace
  if (!st.cgaStatus.empty()) {
    // Once the sequence is used up its last value repeats: 01, 00 is read as 01, 00, 00 and so on.
    // The index stops at the size and so cannot run on.
    v = st.cgaStatus[st.cgaIndex < st.cgaStatus.size() ? st.cgaIndex : st.cgaStatus.size() - 1];
    if (st.cgaIndex < st.cgaStatus.size()) ++st.cgaIndex;
  }
  char buf[8];
  std::snprintf(buf, sizeof buf, "in=%02X", v);
  // The status read joins the same log as "cli", "sti", "load" and "store", which lets a test
  // check their order.
  Log(buf);
  return v;
}

void DisableInterrupts() {
  Log("cli");
  S().interruptsOff = true;
}

void EnableInterrupts() {
  Log("sti");
  S().interruptsOff = false;
}

}  // namespace machine

namespace sim {

void SetAdapter(Adapter adapter) {
  S().adapter = adapter;
  // Only the monochrome adapter forces a mode. Choosing another one later leaves mode 7 until it
  // is set.
  if (adapter == Adapter::Monochrome) S().mode = 7;
}
void SetVideoMode(uint8_t mode) { S().mode = mode; }
uint8_t VideoMode() { return S().mode; }
int VideoModeSets() { return S().modeSets; }
void SetFontRowsAnswer(uint8_t dl) { S().fontRowsAnswer = dl; }

// The test's view of memory: unlike ReadVideoCell and WriteVideoCell, Cell and SetCell leave the
// log and the write count alone.
uint16_t Cell(uint16_t segment, uint16_t offset) {
  long i = VideoIndex(segment, offset);
  if (i < 0) return 0xFFFF;
  return static_cast<uint16_t>(S().memory[i] | (S().memory[i + 1] << 8));
}

void SetCell(uint16_t segment, uint16_t offset, uint16_t cell) {
  long i = VideoIndex(segment, offset);
  if (i < 0) return;
  S().memory[i] = static_cast<uint8_t>(cell & 0xFF);
  S().memory[i + 1] = static_cast<uint8_t>(cell >> 8);
}

// Columns and rows count from 1 here: column 80 of row 25 is offset 24 * 160 + 79 * 2 = 3998.
static uint16_t ScreenCell(int column, int row) {
  return Cell(TextSegment(), static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2));
}

uint8_t CharAt(int column, int row) { return static_cast<uint8_t>(ScreenCell(column, row) & 0xFF); }
uint8_t AttrAt(int column, int row) { return static_cast<uint8_t>(ScreenCell(column, row) >> 8); }

std::string TextAt(int column, int row, int count) {
  // A count of 0 means the rest of the row: from column 61 that is 20 characters.
  if (count == 0) count = 81 - column;
  std::string s;
  for (int i = 0; i < count; ++i) {
    int c = column + i, r = row;
    // A longer count runs on into the next rows: 4 characters from column 79 are columns 79 and
    // 80, then 1 and 2 of the row below.
    while (c > 80) {
      c -= 80;
      ++r;
    }
    s.push_back(static_cast<char>(CharAt(c, r)));
  }
  return s;
}

// Fills 50 rows, as a mode set does, but without adding to the write count or moving the cursor.
void FillScreen(uint8_t ch, uint8_t attr) {
  for (int off = 0; off < 80 * 50 * 2; off += 2)
    SetCell(TextSegment(), static_cast<uint16_t>(off), static_cast<uint16_t>(ch | (attr << 8)));
}

uint64_t CellWrites() { return S().cellWrites; }
void ResetCellWrites() { S().cellWrites = 0; }

void SetCgaStatusSequence(const std::vector<uint8_t>& values) {
  S().cgaStatus = values;
  S().cgaIndex = 0;
}
// Switching on starts an empty log; switching off keeps the entries, so they can be read
// afterwards.
void RecordAccessLog(bool on) {
  S().logOn = on;
  if (on) S().log.clear();
}
const std::vector<std::string>& AccessLog() { return S().log; }
bool InterruptsDisabled() { return S().interruptsOff; }

// Tests count the cursor from 1, the state and the machine calls from 0; the getters below add the
// 1 back.
void SetCursor(int column, int row) {
  S().cursorColumn = static_cast<uint8_t>(column - 1);
  S().cursorRow = static_cast<uint8_t>(row - 1);
}
int CursorColumn() { return S().cursorColumn + 1; }
int CursorRow() { return S().cursorRow + 1; }
void SetCursorShapeRaw(uint8_t ch, uint8_t cl) {
  S().cursorStart = ch;
  S().cursorEnd = cl;
}
uint8_t CursorStart() { return S().cursorStart; }
uint8_t CursorEnd() { return S().cursorEnd; }

}  // namespace sim
