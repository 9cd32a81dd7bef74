// The INT 33h mouse driver every emulating backend answers from: a virtual pointer in
// driver pixels (8 per cell) that "set position" places and each real movement moves by
// its delta, so that moving away from a re-centred pointer works as with a real mouse;
// press counts; and presses latched for the next read only while the program reads the
// buttons. A backend feeds it the real pointer's cell and the buttons held, as its own
// input tells them, with the time of its clock in milliseconds (any origin; it may wrap).
#pragma once
#include <cstdint>

namespace mouse_driver {

// Driver bits: bit 0 left, bit 1 right, bit 2 middle.
constexpr uint16_t kLeft = 1, kRight = 2, kMiddle = 4;

struct MouseDriver {
  int X = 320, Y = 100;  // the virtual pointer, in pixels
  int MaxX = 639, MaxY = 199;
  bool HaveReal = false;  // the backend has told where the real pointer is
  int RealColumn = 0, RealRow = 0;
  uint16_t Buttons = 0;      // held now
  uint16_t Latched = 0;      // pressed since the buttons were last read
  bool HaveRead = false;     // the buttons were read since the reset
  uint32_t LastReadMs = 0;   // when
  uint16_t Presses[3] = {};  // left, right, middle since last asked
  uint16_t MovedPress = 0;  // held, pressed where the pointer was not: a movement first
  uint16_t MovedRead = 0;   // such presses read since the pointer was last put
  uint16_t Spent = 0;       // such presses, held on after the pointer was put again
};

// A wheel notch moves the pointer this far: beyond any movement threshold of the reader.
constexpr int kWheelRows = 3, kWheelColumns = 6;
enum class Wheel : uint8_t { Up, Down, Left, Right };

// The program reads the buttons while it waits for a key or a gesture: a press that
// comes no later than this after the last read comes while it is reading. (A wait that
// has nothing to do sleeps at most a second between two reads.)
constexpr uint32_t kReadingGapMs = 1500;

// INT 33h AX=0000h: the text-mode range of a DOS driver for the screen's rows, the
// pointer to its centre, press counts and latched presses cleared, and what came before
// it is over.
void ResetMouse(MouseDriver& m, int rows);

// The real pointer is over cell (column, row), in any fixed origin: the virtual one moves
// by the delta from where it was last told. True when it moved.
bool PointerAt(MouseDriver& m, int column, int row);

// The buttons held now (driver bits), at nowMs. A button that went down counts a press,
// is latched when the program is reading the buttons, and, when moved (the same report
// moved the pointer), reads as a movement first: see ReadButtons.
void ButtonsHeld(MouseDriver& m, uint16_t held, bool moved, uint32_t nowMs);

// The real pointer over (column, row) with these buttons held: one report of a backend
// whose input tells both at once.
void Report(MouseDriver& m, int column, int row, uint16_t held, uint32_t nowMs);

// One notch of the wheel.
void TurnWheel(MouseDriver& m, Wheel direction);

// INT 33h AX=0003h's buttons at nowMs. A press shows at least once even when its release
// came with it in the same read, so that a quick click is not lost between two polls,
// but only when the program was reading the buttons when it came: a click made before
// (no read since the reset, or none for kReadingGapMs) is over and shows nothing.
// A press reported away from where the pointer was last seen moves it, and the reader
// takes that movement over the button: once the reader has read it and put the pointer
// back, the button held on shows no more until it is released, or it would choose
// where the user only pointed.
uint16_t ReadButtons(MouseDriver& m, uint32_t nowMs);

// INT 33h AX=0003h has begun (its wait for input may sleep): what comes in meanwhile
// comes while the program reads the buttons.
void StartReading(MouseDriver& m, uint32_t nowMs);

// INT 33h AX=0004h.
void PlaceMouse(MouseDriver& m, int x, int y);

// INT 33h AX=0005h: presses of button (0 left, 1 right, 2 middle) since last asked.
uint16_t TakeMousePresses(MouseDriver& m, uint16_t button);

}  // namespace mouse_driver

// What a backend that links the mouse group of machine.h over this driver
// (platform/shared/mouse_services.cpp) gives it.
namespace mouse_driver {

MouseDriver& EmulatedMouse();
// The screen's text rows, for the range a reset gives.
int MouseRows();
// After a reset: the backend starts what reports the real pointer.
void MouseStarted();
// Milliseconds of the backend's clock.
uint32_t MouseNowMs();
// One poll of the buttons: shows the frame and takes the input that came, waiting for
// more as long as the backend's idle rule allows.
void WaitForMouseInput();
// The buttons one poll read (a held one keeps the program busy on some backends).
void MouseRead(uint16_t buttons);
// Takes the input that came, without waiting.
void TakeMouseInput();

}  // namespace mouse_driver
