#include "platform/shared/mouse_driver.h"

namespace mouse_driver {
namespace {

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

void MoveBy(MouseDriver& m, int dx, int dy) {
  m.X = Clamp(m.X + dx, 0, m.MaxX);
  m.Y = Clamp(m.Y + dy, 0, m.MaxY);
}

// Unsigned difference: right across a wrap of the backend's clock.
bool Reading(const MouseDriver& m, uint32_t nowMs) {
  return m.HaveRead && nowMs - m.LastReadMs <= kReadingGapMs;
}

}  // namespace

void ResetMouse(MouseDriver& m, int rows) {
  // A DOS driver's text-mode range: 640 by 200 pixels, taller only for more than 25
  // rows. The reader centres the pointer at row 13; a range cut to fewer rows would put
  // it beyond the "up" threshold at every call.
  m.MaxX = 639;
  m.MaxY = (rows > 25 ? rows * 8 : 200) - 1;
  m.X = (m.MaxX + 1) / 2;
  m.Y = (m.MaxY + 1) / 2;
  for (uint16_t& p : m.Presses) p = 0;
  m.Latched = m.MovedPress = m.MovedRead = m.Spent = 0;
  m.HaveRead = false;
}

bool PointerAt(MouseDriver& m, int column, int row) {
  bool moved = m.HaveReal && (column != m.RealColumn || row != m.RealRow);
  if (m.HaveReal) MoveBy(m, (column - m.RealColumn) * 8, (row - m.RealRow) * 8);
  m.HaveReal = true;
  m.RealColumn = column;
  m.RealRow = row;
  return moved;
}

void ButtonsHeld(MouseDriver& m, uint16_t held, bool moved, uint32_t nowMs) {
  held = static_cast<uint16_t>(held & (kLeft | kRight | kMiddle));
  const uint16_t pressed = static_cast<uint16_t>(held & ~m.Buttons);
  for (int i = 0; i < 3; ++i)
    if (pressed & (1u << i)) ++m.Presses[i];
  if (moved) m.MovedPress = static_cast<uint16_t>(m.MovedPress | pressed);
  // Latched only while the program reads the buttons: a click made before (while the
  // year was typed, or pasted with it) is over by the time it looks.
  if (Reading(m, nowMs)) m.Latched = static_cast<uint16_t>(m.Latched | pressed);
  m.Buttons = held;
  m.MovedPress = static_cast<uint16_t>(m.MovedPress & held);
  m.MovedRead = static_cast<uint16_t>(m.MovedRead & held);
  m.Spent = static_cast<uint16_t>(m.Spent & held);
}

void Report(MouseDriver& m, int column, int row, uint16_t held, uint32_t nowMs) {
  bool moved = PointerAt(m, column, row);
  ButtonsHeld(m, held, moved, nowMs);
}

void TurnWheel(MouseDriver& m, Wheel direction) {
  switch (direction) {
    case Wheel::Up: MoveBy(m, 0, -kWheelRows * 8); break;
    case Wheel::Down: MoveBy(m, 0, kWheelRows * 8); break;
    case Wheel::Left: MoveBy(m, -kWheelColumns * 8, 0); break;
    case Wheel::Right: MoveBy(m, kWheelColumns * 8, 0); break;
  }
}

uint16_t ReadButtons(MouseDriver& m, uint32_t nowMs) {
  uint16_t buttons = static_cast<uint16_t>((m.Buttons | m.Latched) & ~m.Spent);
  m.MovedRead = static_cast<uint16_t>(m.MovedRead | (m.MovedPress & ~m.Spent));
  m.Latched = 0;
  StartReading(m, nowMs);
  return buttons;
}

void StartReading(MouseDriver& m, uint32_t nowMs) {
  m.HaveRead = true;
  m.LastReadMs = nowMs;
}

void PlaceMouse(MouseDriver& m, int x, int y) {
  m.X = Clamp(x, 0, m.MaxX);
  m.Y = Clamp(y, 0, m.MaxY);
  m.Spent = static_cast<uint16_t>(m.Spent | m.MovedRead);
  m.MovedRead = 0;
}

uint16_t TakeMousePresses(MouseDriver& m, uint16_t button) {
  if (button > 2) return 0;
  uint16_t n = m.Presses[button];
  m.Presses[button] = 0;
  return n;
}

}  // namespace mouse_driver
