// The mouse driver's view of the page's pointer: a virtual pointer in driver pixels (8
// per cell) that "set position" places and each movement over the cells moves by its
// delta, so that moving away from a re-centred pointer works as with a real mouse.
#pragma once
#include <cstdint>

namespace web {

struct Pointer {
  int X = 320, Y = 100;
  int MaxX = 639, MaxY = 199;
  bool HaveCell = false;  // the page has told over which cell the pointer is
  int Column = 0, Row = 0;
  uint16_t Buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  uint16_t Latched = 0;  // pressed since the buttons were last read
  int32_t LastReadMs = -1;
  uint16_t Presses[3] = {};
};

// A press counts for the program only when it came while the program was reading the
// buttons (a click made long before, while the year was typed, is over).
constexpr int32_t kReadingGapMs = 1500;

// INT 33h AX=0000h: a DOS driver's text-mode range for rows, centred, counts cleared.
void ResetPointer(Pointer& p, int rows);
// The pointer is now over cell (column, row).
void PointerOverCell(Pointer& p, int column, int row);
// Button 0 left, 1 right, 2 middle went down or up at nowMs.
void PointerButton(Pointer& p, int button, bool down, int32_t nowMs);
// INT 33h AX=0003h's buttons: a press shows at least once, even when released since.
uint16_t ReadPointerButtons(Pointer& p, int32_t nowMs);
// INT 33h AX=0004h.
void PlacePointer(Pointer& p, int x, int y);
// INT 33h AX=0005h.
uint16_t TakePointerPresses(Pointer& p, uint16_t button);

}  // namespace web
