// The mouse driver's view of console mouse records: a virtual pointer in driver pixels
// (8 per cell) that "set position" places and each real movement moves by its delta, so
// that moving away from a re-centred pointer works as with a real mouse.
#pragma once
#include <cstdint>

namespace wincon {

struct MousePointer {
  int X = 320, Y = 100;
  int MaxX = 639, MaxY = 199;
  bool HaveReal = false;  // a record has told where the real pointer is
  int RealColumn = 0, RealRow = 0;
  uint16_t Buttons = 0;      // bit 0 left, bit 1 right, bit 2 middle (the console's bits too)
  uint16_t Latched = 0;      // pressed since the buttons were last read
  uint16_t Presses[3] = {};  // left, right, middle since last asked
};

// The fields of a MOUSE_EVENT_RECORD.
struct MouseRecord {
  int16_t Column, Row;   // 0-based cell
  uint32_t ButtonState;  // low bits buttons; high word the wheel's signed delta
  uint32_t Flags;        // MOUSE_MOVED 1, DOUBLE_CLICK 2, MOUSE_WHEELED 4, MOUSE_HWHEELED 8
};

// A wheel notch moves the pointer this far: beyond any movement threshold of the reader.
constexpr int kWheelRows = 3, kWheelColumns = 6;

void ResetPointer(MousePointer& m, int rows);
void ApplyMouseRecord(MousePointer& m, const MouseRecord& r);
// The buttons down now, and any pressed since the last read (a quick click shows once).
uint16_t ReadButtons(MousePointer& m);
void PlacePointer(MousePointer& m, int x, int y);
uint16_t TakePresses(MousePointer& m, uint16_t button);

}  // namespace wincon
