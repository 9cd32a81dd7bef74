#include "platform/host/terminal/mouse_driver.h"

namespace terminal {
namespace {

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Driver bits of the terminal's button numbers 0 left, 1 middle, 2 right.
uint16_t ButtonBit(uint8_t button) {
  switch (button) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 2;
    default: return 0;
  }
}

int PressIndex(uint8_t button) { return button == 0 ? 0 : button == 2 ? 1 : 2; }

void MoveBy(MouseDriver& m, int dx, int dy) {
  m.X = Clamp(m.X + dx, 0, m.MaxX);
  m.Y = Clamp(m.Y + dy, 0, m.MaxY);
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
  m.LastReadMs = -1;  // what came before the reset is over
}

void ApplyMouseReport(MouseDriver& m, const MouseReport& r, long nowMs) {
  int column = r.Column, row = r.Row;
  bool moved = m.HaveReal && (column != m.RealColumn || row != m.RealRow);
  if (m.HaveReal) MoveBy(m, (column - m.RealColumn) * 8, (row - m.RealRow) * 8);
  m.HaveReal = true;
  m.RealColumn = column;
  m.RealRow = row;
  switch (r.Action) {
    case MouseAction::Press:
      if (!(m.Buttons & ButtonBit(r.Button))) {
        m.Buttons = static_cast<uint16_t>(m.Buttons | ButtonBit(r.Button));
        if (moved) m.MovedPress = static_cast<uint16_t>(m.MovedPress | ButtonBit(r.Button));
        // Latched only while the program reads the buttons: a click made before (while
        // the year was typed, or pasted with it) is over by the time it looks.
        if (m.LastReadMs >= 0 && nowMs - m.LastReadMs <= kReadingGapMs)
          m.Latched = static_cast<uint16_t>(m.Latched | ButtonBit(r.Button));
        ++m.Presses[PressIndex(r.Button)];
      }
      break;
    case MouseAction::Release:
      if (r.Button > 2)
        m.Buttons = 0;  // the old encoding does not say which: all are up
      else
        m.Buttons = static_cast<uint16_t>(m.Buttons & ~ButtonBit(r.Button));
      m.MovedPress = static_cast<uint16_t>(m.MovedPress & m.Buttons);
      m.MovedRead = static_cast<uint16_t>(m.MovedRead & m.Buttons);
      m.Spent = static_cast<uint16_t>(m.Spent & m.Buttons);
      break;
    case MouseAction::Move: break;
    case MouseAction::WheelUp: MoveBy(m, 0, -kWheelRows * 8); break;
    case MouseAction::WheelDown: MoveBy(m, 0, kWheelRows * 8); break;
    case MouseAction::WheelLeft: MoveBy(m, -kWheelColumns * 8, 0); break;
    case MouseAction::WheelRight: MoveBy(m, kWheelColumns * 8, 0); break;
  }
}

uint16_t ReadButtons(MouseDriver& m, long nowMs) {
  uint16_t buttons = static_cast<uint16_t>((m.Buttons | m.Latched) & ~m.Spent);
  m.MovedRead = static_cast<uint16_t>(m.MovedRead | (m.MovedPress & ~m.Spent));
  m.Latched = 0;
  m.LastReadMs = nowMs;
  return buttons;
}

void StartReading(MouseDriver& m, long nowMs) { m.LastReadMs = nowMs; }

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

}  // namespace terminal
