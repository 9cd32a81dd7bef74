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
  long LastReadMs = -1;      // when the buttons were last read (-1: not since the reset)
  uint16_t Presses[3] = {};  // left, right, middle since last asked
  uint16_t MovedPress = 0;  // held, pressed where the pointer was not: a movement first
  uint16_t MovedRead = 0;   // such presses read since the pointer was last put
  uint16_t Spent = 0;       // such presses, held on after the pointer was put again
};

// A wheel notch moves the pointer this far: beyond any movement threshold of the reader.
constexpr int kWheelRows = 3, kWheelColumns = 6;

// The program reads the buttons while it waits for a key or a gesture: a press that
// comes no later than this after the last read comes while it is reading. (A wait that
// has nothing to do sleeps at most a second between two reads.)
constexpr long kReadingGapMs = 1500;

// INT 33h AX=0000h: the text-mode range of a DOS driver for the screen's rows, the
// pointer to its centre, press counts and latched presses cleared.
void ResetMouse(MouseDriver& m, int rows);
// One report of the terminal, taken in at nowMs.
void ApplyMouseReport(MouseDriver& m, const MouseReport& report, long nowMs);
// INT 33h AX=0003h's buttons at nowMs. A press shows at least once even when its release
// came with it in the same read, so that a quick click is not lost between two polls,
// but only when the program was reading the buttons when it came: a click made before
// (no read since the reset, or none for kReadingGapMs) is over and shows nothing.
// A press reported away from where the pointer was last seen moves it, and the reader
// takes that movement over the button: once the reader has read it and put the pointer
// back, the button held on shows no more until it is released, or it would choose
// where the user only pointed.
uint16_t ReadButtons(MouseDriver& m, long nowMs);
// INT 33h AX=0003h has begun (its wait for input may sleep): what comes in meanwhile
// comes while the program reads the buttons.
void StartReading(MouseDriver& m, long nowMs);
// INT 33h AX=0004h.
void PlaceMouse(MouseDriver& m, int x, int y);
// INT 33h AX=0005h: presses of button (0 left, 1 right, 2 middle) since last asked.
uint16_t TakeMousePresses(MouseDriver& m, uint16_t button);

}  // namespace terminal
