// The mouse driver's view of a terminal mouse: a virtual pointer in driver pixels (8 per
// cell) that "set position" places and each real movement moves by its delta, so that
// moving away from a re-centred pointer works as with a real mouse.
#pragma once
#include <cstdint>

#include "platform/host/terminal/key_decoder.h"

namespace terminal {

struct MouseDriver {
  int X = 320, Y = 100;  // the virtual pointer, in pixels
  int MaxX = 639, MaxY = 199;
  bool HaveReal = false;  // a report has told where the real pointer is
  int RealColumn = 0, RealRow = 0;
  uint16_t Buttons = 0;      // bit 0 left, bit 1 right, bit 2 middle
  uint16_t Latched = 0;      // pressed since the buttons were last read
  long LatchedMs = 0;        // when the last of those presses came in
  uint16_t Presses[3] = {};  // left, right, middle since last asked
};

// A wheel notch moves the pointer this far: beyond any movement threshold of the reader.
constexpr int kWheelRows = 3, kWheelColumns = 6;

// A press already released shows in the buttons only to a poll this soon after it came
// in: a click that nobody looked at (the program was not reading the mouse) is over.
constexpr long kQuickClickMs = 100;

// INT 33h AX=0000h: pointer to the centre, press counts cleared.
void ResetMouse(MouseDriver& m, int rows);
// One report of the terminal, taken in at nowMs.
void ApplyMouseReport(MouseDriver& m, const MouseReport& report, long nowMs);
// INT 33h AX=0003h's buttons at nowMs. A press shows at least once even when its release
// came with it in the same read, so that a quick click is not lost between two polls,
// but only to a poll within kQuickClickMs.
uint16_t ReadButtons(MouseDriver& m, long nowMs);
// INT 33h AX=0004h.
void PlaceMouse(MouseDriver& m, int x, int y);
// INT 33h AX=0005h: presses of button (0 left, 1 right, 2 middle) since last asked.
uint16_t TakeMousePresses(MouseDriver& m, uint16_t button);

}  // namespace terminal
