#include "platform/web/pointer.h"

namespace web {

namespace {

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }
uint16_t ButtonBit(int button) { return button == 0 ? 1 : button == 1 ? 2 : button == 2 ? 4 : 0; }

}  // namespace

void ResetPointer(Pointer& p, int rows) {
  // The reader centres the pointer at row 13: a range cut to fewer rows than 25 would put
  // it beyond the "up" threshold at every call.
  p.MaxX = 639;
  p.MaxY = (rows > 25 ? rows * 8 : 200) - 1;
  p.X = (p.MaxX + 1) / 2;
  p.Y = (p.MaxY + 1) / 2;
  for (uint16_t& n : p.Presses) n = 0;
  p.Latched = 0;
  p.LastReadMs = -1;
}

void PointerOverCell(Pointer& p, int column, int row) {
  if (p.HaveCell) {
    p.X = Clamp(p.X + (column - p.Column) * 8, 0, p.MaxX);
    p.Y = Clamp(p.Y + (row - p.Row) * 8, 0, p.MaxY);
  }
  p.HaveCell = true;
  p.Column = column;
  p.Row = row;
}

void PointerButton(Pointer& p, int button, bool down, int32_t nowMs) {
  const uint16_t bit = ButtonBit(button);
  if (bit == 0) return;
  if (!down) {
    p.Buttons = static_cast<uint16_t>(p.Buttons & ~bit);
    return;
  }
  if (p.Buttons & bit) return;
  p.Buttons = static_cast<uint16_t>(p.Buttons | bit);
  if (p.LastReadMs >= 0 && nowMs - p.LastReadMs <= kReadingGapMs) p.Latched = static_cast<uint16_t>(p.Latched | bit);
  ++p.Presses[button];
}

uint16_t ReadPointerButtons(Pointer& p, int32_t nowMs) {
  uint16_t buttons = static_cast<uint16_t>(p.Buttons | p.Latched);
  p.Latched = 0;
  p.LastReadMs = nowMs;
  return buttons;
}

void PlacePointer(Pointer& p, int x, int y) {
  p.X = Clamp(x, 0, p.MaxX);
  p.Y = Clamp(y, 0, p.MaxY);
}

uint16_t TakePointerPresses(Pointer& p, uint16_t button) {
  if (button > 2) return 0;
  uint16_t n = p.Presses[button];
  p.Presses[button] = 0;
  return n;
}

}  // namespace web
