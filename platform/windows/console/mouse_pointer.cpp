#include "platform/windows/console/mouse_pointer.h"

namespace wincon {

namespace {

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

void MoveBy(MousePointer& m, int dx, int dy) {
  m.X = Clamp(m.X + dx, 0, m.MaxX);
  m.Y = Clamp(m.Y + dy, 0, m.MaxY);
}

constexpr uint32_t kWheeled = 4, kHorizontalWheeled = 8;

}  // namespace

void ResetPointer(MousePointer& m, int rows) {
  // A DOS driver's text-mode range: 640 by 200 pixels, taller only for more than 25 rows.
  // The reader centres the pointer at row 13; a range cut to fewer rows would put it
  // beyond the "up" threshold at every call.
  m.MaxX = 639;
  m.MaxY = (rows > 25 ? rows * 8 : 200) - 1;
  m.X = (m.MaxX + 1) / 2;
  m.Y = (m.MaxY + 1) / 2;
  for (uint16_t& p : m.Presses) p = 0;
  m.Latched = 0;
}

void ApplyMouseRecord(MousePointer& m, const MouseRecord& r) {
  if (m.HaveReal) MoveBy(m, (r.Column - m.RealColumn) * 8, (r.Row - m.RealRow) * 8);
  m.HaveReal = true;
  m.RealColumn = r.Column;
  m.RealRow = r.Row;
  int16_t wheel = static_cast<int16_t>(r.ButtonState >> 16);
  if (r.Flags & kWheeled) MoveBy(m, 0, (wheel > 0 ? -kWheelRows : kWheelRows) * 8);
  if (r.Flags & kHorizontalWheeled) MoveBy(m, (wheel > 0 ? kWheelColumns : -kWheelColumns) * 8, 0);
  uint16_t now = static_cast<uint16_t>(r.ButtonState & 7);
  uint16_t pressed = static_cast<uint16_t>(now & ~m.Buttons);
  static constexpr uint16_t kBits[3] = {1, 2, 4};
  for (int i = 0; i < 3; ++i)
    if (pressed & kBits[i]) ++m.Presses[i];
  m.Latched = static_cast<uint16_t>(m.Latched | pressed);
  m.Buttons = now;
}

uint16_t ReadButtons(MousePointer& m) {
  uint16_t b = static_cast<uint16_t>(m.Buttons | m.Latched);
  m.Latched = 0;
  return b;
}

void PlacePointer(MousePointer& m, int x, int y) {
  m.X = Clamp(x, 0, m.MaxX);
  m.Y = Clamp(y, 0, m.MaxY);
}

uint16_t TakePresses(MousePointer& m, uint16_t button) {
  if (button > 2) return 0;
  uint16_t n = m.Presses[button];
  m.Presses[button] = 0;
  return n;
}

}  // namespace wincon
