// The shared mouse group of machine.h over hooks a test gives: the order of a read (the
// driver reads from before the wait for input), the reset's range and start, and the
// press counts after the input that came.
#include <gtest/gtest.h>

#include <functional>

#include "platform/machine.h"
#include "platform/shared/mouse_driver.h"

namespace {

mouse_driver::MouseDriver mouse;
uint32_t nowMs = 1000;
int rows = 25;
int starts = 0;
uint16_t lastRead = 0xFFFF;
std::function<void()> duringWait;  // what the user does while a read waits
std::function<void()> waiting;     // what came before a look without a wait

}  // namespace

namespace mouse_driver {

MouseDriver& EmulatedMouse() { return mouse; }
int MouseRows() { return rows; }
void MouseStarted() { ++starts; }
uint32_t MouseNowMs() { return nowMs; }
void WaitForMouseInput() {
  if (duringWait) duringWait();
}
void MouseRead(uint16_t buttons) { lastRead = buttons; }
void TakeMouseInput() {
  if (waiting) waiting();
}

}  // namespace mouse_driver

namespace {

void Click(uint16_t bit) {
  mouse_driver::Report(mouse, 10, 10, bit, nowMs);
  mouse_driver::Report(mouse, 10, 10, 0, nowMs);
}

TEST(SharedMouseServices, AReadLatchesWhatComesWhileItWaits) {
  rows = 50;
  EXPECT_EQ(machine::MouseReset(), 0xFFFF);
  EXPECT_EQ(starts, 1) << "the backend starts its reports";
  EXPECT_EQ(mouse.MaxY, 399);
  uint16_t buttons, x, y;

  // The first read since the reset sleeps in its wait, two seconds after the reset, and
  // the user clicks then: the click is the program's.
  nowMs += 2000;
  duringWait = [] {
    nowMs += 900;
    Click(mouse_driver::kLeft);
  };
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, mouse_driver::kLeft);
  EXPECT_EQ(lastRead, buttons) << "the backend is told what was read";
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 200);

  // A click long after the last read, before this one began, is over.
  duringWait = nullptr;
  nowMs += mouse_driver::kReadingGapMs + 1;
  Click(mouse_driver::kRight);
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, 0);

  machine::MouseSetPosition(700, 20);
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(x, 639) << "placed within the range";
  EXPECT_EQ(y, 20);

  // Presses are counted after what has come in is taken.
  waiting = [] { Click(mouse_driver::kMiddle); };
  EXPECT_EQ(machine::MouseButtonPresses(2), 1);
  waiting = nullptr;
  EXPECT_EQ(machine::MouseButtonPresses(1), 1);
  EXPECT_EQ(machine::MouseButtonPresses(1), 0);
  EXPECT_EQ(machine::MouseVectorOffset(), 0x0E2C) << "a driver is always there";
}

}  // namespace
