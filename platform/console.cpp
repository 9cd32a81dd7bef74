/*
 * Text goes straight into video memory as character and attribute cells, while the machine layer
 * keeps the cursor, so no position is stored here between calls. StartConsole must run first: it
 * picks the segment, measures the rows and takes the colour that the writing code relies on. A
 * write reads the cursor once, lets Put move a local copy from character to character, scrolling
 * when needed, and sets the real cursor at the end. Keys come back as characters, with the second
 * half of an extended key held over for the next read.
 */
#include "platform/console.h"

#include "platform/machine.h"
#include "platform/program.h"

namespace {

uint8_t textAttribute = 0x07;
uint8_t rows = 25;
uint16_t segment = 0xB800;
bool pendingScan = false;
char scanCode = 0;

constexpr uint8_t kColumns = 80;

// Positions are counted in unsigned rather than 8 bits: with a screen of 255 rows a row
// counter must still be able to step past the last row.
uint16_t Offset(unsigned column, unsigned row) {  // 1-based
  // Two bytes a cell and 160 a row: column 80 of row 25 gives 24 * 160 + 79 * 2 = 3998, the last
  // cell of a 25-row screen.
  return static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2);
}

void Cursor(unsigned& column, unsigned& row) {
  uint8_t r, c, start, end;
  machine::GetCursor(0, r, c, start, end);
  column = c + 1u;
  row = r + 1u;
}

void PlaceAt(unsigned column, unsigned row) {
  machine::SetCursorPosition(0, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

uint16_t Blank() { return static_cast<uint16_t>(' ' | (textAttribute << 8)); }

void ScrollUp() {
  // Goes from the top down, so each row is read before the next pass overwrites it.
  for (unsigned row = 2; row <= rows; ++row)
    for (unsigned column = 1; column <= kColumns; ++column)
      machine::WriteVideoCell(segment, Offset(column, row - 1),
                              machine::ReadVideoCell(segment, Offset(column, row)));
  for (unsigned column = 1; column <= kColumns; ++column)
    machine::WriteVideoCell(segment, Offset(column, rows), Blank());
}

void NoticeBreak() {
  if (machine::BreakPressed()) BreakProgram();
}

// One character at (column, row), moving them on; no break check.
void Put(char c, unsigned& column, unsigned& row) {
  switch (c) {
    case 7:
      machine::ToneOn(800);
      machine::WaitMilliseconds(200);
      machine::ToneOff();
      return;
    case 8:
      if (column > 1) --column;
      return;
    case 13:
      column = 1;
      return;
    case 10:
      ++row;
      break;
    default:
      // The cast through uint8_t keeps a character above 127 from sign-extending into the
      // attribute byte.
      machine::WriteVideoCell(segment, Offset(column, row),
                              static_cast<uint16_t>(static_cast<uint8_t>(c) | (textAttribute << 8)));
      if (++column > kColumns) {
        column = 1;
        ++row;
      }
      break;
  }
  if (row > rows) {
    ScrollUp();
    row = rows;
  }
}

}  // namespace

void StartConsole() {
  uint8_t mode, page;
  machine::GetVideoMode(mode, page);
  if (!(mode <= 3 || mode == 7)) {
    machine::SetVideoMode(3);
    mode = 3;
  }
  segment = mode == 7 ? 0xB000 : 0xB800;
  // DL 255 would make 256 rows, which 8 bits cannot count; the last one goes unused.
  uint8_t dl = machine::QueryFontRows(0);
  rows = dl == 0 ? 25 : dl == 255 ? 255 : static_cast<uint8_t>(dl + 1);
  unsigned column, row;
  Cursor(column, row);
  if (column > kColumns || row > rows) column = row = 1;
  // The high byte of a cell is its attribute; the mask drops blink, so 0x9F is taken as 0x1F.
  textAttribute = static_cast<uint8_t>((machine::ReadVideoCell(segment, Offset(column, row)) >> 8) & 0x7F);
  pendingScan = false;
  machine::BreakPressed();  // a break before start-up is not ours to act on
}

uint8_t ConsoleRows() { return rows; }
uint8_t ConsoleAttribute() { return textAttribute; }

void SetTextColour(uint8_t foreground) {
  // Blink stays only if it is asked for again: on 0x9F, 14 gives 0x1E and 0x8E gives 0x9E.
  textAttribute = static_cast<uint8_t>((textAttribute & 0x70) | (foreground & 0x8F));
}

void ClearScreen() {
  for (unsigned row = 1; row <= rows; ++row)
    for (unsigned column = 1; column <= kColumns; ++column)
      machine::WriteVideoCell(segment, Offset(column, row), Blank());
  PlaceAt(1, 1);
}

void WriteChars(const char* s, unsigned count) {
  NoticeBreak();
  unsigned column, row;
  Cursor(column, row);
  for (unsigned i = 0; i < count; ++i) Put(s[i], column, row);
  PlaceAt(column, row);
}

void WriteChar(char c) { WriteChars(&c, 1); }

void WriteText(const char* s) {
  unsigned n = 0;
  while (s[n] != '\0') ++n;
  WriteChars(s, n);
}

void WriteLineEnd() { WriteChars("\r\n", 2); }

uint8_t CursorColumn() {
  unsigned column, row;
  Cursor(column, row);
  return static_cast<uint8_t>(column);
}

uint8_t CursorRow() {
  unsigned column, row;
  Cursor(column, row);
  return static_cast<uint8_t>(row);
}

void MoveCursor(uint8_t column, uint8_t row) {
  if (column < 1 || column > kColumns || row < 1 || row > rows) return;
  PlaceAt(column, row);
}

bool ConsoleKeyWaiting() {
  NoticeBreak();
  return pendingScan || machine::KeyWaiting();
}

char ReadConsoleKey() {
  // Handed out before any new key or break check: a key word of 0x4800 returns 0 first, then 0x48
  // here on the next call.
  if (pendingScan) {
    pendingScan = false;
    return scanCode;
  }
  while (!machine::KeyWaiting()) NoticeBreak();
  NoticeBreak();
  uint16_t key = machine::ReadKey();
  // ReadKey may itself note a break, when the key is Ctrl-C, so the flag is looked at once more
  // before returning.
  NoticeBreak();
  char c = static_cast<char>(key & 0xFF);
  if (c == 0) {
    pendingScan = true;
    scanCode = static_cast<char>(key >> 8);
  }
  return c;
}

void Delay(uint16_t milliseconds) { machine::WaitMilliseconds(milliseconds); }
void Sound(uint16_t hz) { machine::ToneOn(hz); }
void NoSound() { machine::ToneOff(); }
