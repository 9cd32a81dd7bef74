// Keys and mouse gestures read as single codes: the wait loop, the mouse, the click.
#include "screen/keys.h"

#include "platform/console.h"
#include "platform/machine.h"

namespace {

void DoNothing() {}
void LeaveCode(uint8_t&) {}

constexpr uint8_t kMouseUp = 128;
constexpr uint8_t kMouseDown = 129;
constexpr uint8_t kMouseLeft = 130;
constexpr uint8_t kMouseRight = 131;
constexpr uint8_t kRightButton = 132;
constexpr uint8_t kLeftButton = 133;

// The screen centre, where every call puts the pointer back.
constexpr int16_t kCentreColumn = 40;
constexpr int16_t kCentreRow = 13;

bool MouseTest() {
  if (machine::MouseVectorOffset() == 0) return false;  // no driver hooked INT 33h
  return machine::MouseReset() != 0;
}

// Cells, 0-based, and the two buttons (1 left, 2 right, 3 both); other buttons ignored.
void ReadMouse(int16_t& column, int16_t& row, uint16_t& buttons) {
  uint16_t x = 0, y = 0;
  machine::MouseGetState(buttons, x, y);
  buttons &= 0x03;
  column = static_cast<int16_t>(x >> 3);
  row = static_cast<int16_t>(y >> 3);
}

void PlaceMouse(int16_t column, int16_t row) {
  machine::MouseSetPosition(static_cast<uint16_t>(column * 8 - 1),
                            static_cast<uint16_t>(row * 8 - 1));
}

bool TakeButtonPresses(uint16_t button) { return machine::MouseButtonPresses(button) > 0; }

// A button code after the repeat pause, with the presses counted meanwhile thrown away.
uint8_t ButtonCode(uint16_t buttons) {
  uint16_t button = 0;
  uint8_t code = 0;
  if (buttons == 1) {
    button = 0;
    code = kLeftButton;
  } else if (buttons == 2) {
    button = 1;
    code = kRightButton;
  } else {
    return 0;
  }
  Delay(200);
  while (TakeButtonPresses(button)) {
  }
  return code;
}

// The first movement beyond a threshold from the centre, or 0.
uint8_t MovementCode(int16_t column, int16_t row) {
  if (static_cast<int16_t>(row - kCentreRow) > MouseRowThreshold) return kMouseDown;
  if (static_cast<int16_t>(kCentreRow - row) > MouseRowThreshold) return kMouseUp;
  if (static_cast<int16_t>(column - kCentreColumn) > MouseColumnThreshold) return kMouseRight;
  if (static_cast<int16_t>(kCentreColumn - column) > MouseColumnThreshold) return kMouseLeft;
  return 0;
}

uint8_t PollMouse() {
  int16_t column = 0, row = 0;
  uint16_t buttons = 0;
  ReadMouse(column, row, buttons);
  uint8_t code = ButtonCode(buttons);
  uint8_t movement = MovementCode(column, row);
  return movement != 0 ? movement : code;
}

void Click() {
  Sound(1000);
  Sound(50);
  Delay(5);
  NoSound();
}

uint8_t ReadConsoleCode() {
  uint8_t code = static_cast<uint8_t>(ReadConsoleKey());
  if (KeyClick) Click();
  return code;
}

}  // namespace

bool MousePresent = false;
int16_t MouseRowThreshold = 0;
int16_t MouseColumnThreshold = 0;
bool KeyClick = false;
void (*IdleHook)() = DoNothing;
void (*AfterKeyHook)(uint8_t& code) = LeaveCode;

void StartKeys() {
  MousePresent = MouseTest();
  MouseRowThreshold = MousePresent ? 1 : 0;
  MouseColumnThreshold = MousePresent ? 1 : 0;
  IdleHook = DoNothing;
  AfterKeyHook = LeaveCode;
  KeyClick = false;
}

uint8_t ReadKeyCode() {
  // The pointer lands on cell (39, 12), one up and left of the centre it is measured
  // from: the thresholds are thus reached sooner upwards and to the left.
  if (MousePresent) PlaceMouse(kCentreColumn, kCentreRow);

  uint8_t code = 0;
  bool keyWaiting = false;
  do {
    if (IdleHook) IdleHook();
    if (MousePresent) code = PollMouse();
    keyWaiting = ConsoleKeyWaiting();
  } while (!keyWaiting && code == 0);

  // A mouse code wins; a key waiting at the same time stays for the next call.
  if (code == 0) {
    for (;;) {
      code = ReadConsoleCode();
      if (code != 0) break;
      uint8_t scan = static_cast<uint8_t>(ReadConsoleKey());
      if (FoldScanCode(scan, code)) break;
      // Dropped: the next key is read straight away.
    }
  }

  if (AfterKeyHook) AfterKeyHook(code);
  return code;
}
