// The mouse driver over terminal reports: a virtual pointer moved by real deltas.
#include "platform/host/terminal/mouse_driver.h"

#include <gtest/gtest.h>

namespace {

using terminal::MouseAction;
using terminal::MouseDriver;
using terminal::MouseReport;

MouseReport Report(MouseAction action, int column, int row, uint8_t button = 3) {
  MouseReport r;
  r.Action = action;
  r.Button = button;
  r.Column = static_cast<uint16_t>(column);
  r.Row = static_cast<uint16_t>(row);
  return r;
}

// Reports taken in at one moment, unless a test says otherwise.
void Apply(MouseDriver& m, const MouseReport& r, long nowMs = 1000) {
  terminal::ApplyMouseReport(m, r, nowMs);
}

TEST(MouseDriver, ResetCentresThePointerOnTheScreenInDriverPixels) {
  MouseDriver m;
  terminal::ResetMouse(m, 50);
  EXPECT_EQ(m.X, 320);
  EXPECT_EQ(m.Y, 200);
  EXPECT_EQ(m.MaxY, 399);
}

// The reader re-centres the pointer at every call: movement must be measured from there,
// wherever the real pointer is.
TEST(MouseDriver, RealMovementMovesTheVirtualPointerByItsDelta) {
  MouseDriver m;
  terminal::ResetMouse(m, 25);
  Apply(m, Report(MouseAction::Move, 70, 3));  // first report: only where
  terminal::PlaceMouse(m, 319, 103);
  EXPECT_EQ(m.X, 319);
  EXPECT_EQ(m.Y, 103);
  Apply(m, Report(MouseAction::Move, 70, 5));  // two rows down
  EXPECT_EQ(m.X, 319);
  EXPECT_EQ(m.Y, 119);
  terminal::PlaceMouse(m, 319, 103);
  Apply(m, Report(MouseAction::Move, 66, 5));  // four columns left
  EXPECT_EQ(m.X, 287);
  EXPECT_EQ(m.Y, 103);
  // At the edge of the driver's range the pointer stops, as a real driver's does.
  Apply(m, Report(MouseAction::Move, 1, 5));
  EXPECT_EQ(m.X, 0);
  Apply(m, Report(MouseAction::Move, 80, 25));
  EXPECT_EQ(m.X, 632);  // 79 columns right of column 1
  EXPECT_EQ(m.Y, 199);
}

TEST(MouseDriver, ButtonsAndPressCounts) {
  MouseDriver m;
  terminal::ResetMouse(m, 25);
  Apply(m, Report(MouseAction::Press, 10, 10, 0));
  EXPECT_EQ(m.Buttons, 1);
  Apply(m, Report(MouseAction::Press, 10, 10, 2));
  EXPECT_EQ(m.Buttons, 3) << "left and right held";
  Apply(m, Report(MouseAction::Release, 10, 10, 0));
  EXPECT_EQ(m.Buttons, 2);
  Apply(m, Report(MouseAction::Press, 10, 10, 0));
  Apply(m, Report(MouseAction::Release, 10, 10, 3));  // old encoding
  EXPECT_EQ(m.Buttons, 0);
  EXPECT_EQ(terminal::TakeMousePresses(m, 0), 2);
  EXPECT_EQ(terminal::TakeMousePresses(m, 0), 0) << "asking clears the count";
  EXPECT_EQ(terminal::TakeMousePresses(m, 1), 1);
  Apply(m, Report(MouseAction::Press, 10, 10, 1));
  EXPECT_EQ(m.Buttons, 4) << "middle is bit 2";
  EXPECT_EQ(terminal::TakeMousePresses(m, 2), 1);
  EXPECT_EQ(terminal::TakeMousePresses(m, 3), 0);
}

// A click whose press and release come in one read still shows as a press, once, to a
// poll that follows it closely; a click that nobody polled for (the program was reading
// only the keyboard) is over and shows nothing.
TEST(MouseDriver, QuickClickIsSeenByAPollSoonAfterAndOnlyThen) {
  struct Case {
    long PollAfterMs;
    uint16_t Shown;
  };
  for (const Case& c : {Case{0, 2}, Case{terminal::kQuickClickMs, 2},
                        Case{terminal::kQuickClickMs + 1, 0}, Case{5000, 0}}) {
    MouseDriver m;
    terminal::ResetMouse(m, 25);
    Apply(m, Report(MouseAction::Press, 10, 10, 2), 1000);
    Apply(m, Report(MouseAction::Release, 10, 10, 2), 1000);
    EXPECT_EQ(m.Buttons, 0);
    EXPECT_EQ(terminal::ReadButtons(m, 1000 + c.PollAfterMs), c.Shown) << c.PollAfterMs;
    EXPECT_EQ(terminal::ReadButtons(m, 1000 + c.PollAfterMs), 0) << "only once";
    EXPECT_EQ(terminal::TakeMousePresses(m, 1), 1) << "counted all the same";
  }
  MouseDriver m;
  terminal::ResetMouse(m, 25);
  Apply(m, Report(MouseAction::Press, 10, 10, 0), 1000);
  EXPECT_EQ(terminal::ReadButtons(m, 1000), 1);
  EXPECT_EQ(terminal::ReadButtons(m, 9000), 1) << "held: shown as long as it is down";
}

// A notch moves the pointer far enough for one movement code from the reader's centre
// (column 39, row 12 read back; thresholds 1 row and 3 columns): rows 15 and 11, columns
// 44 and 36 are the first to count.
TEST(MouseDriver, WheelNotchIsAMovementBeyondTheThresholds) {
  MouseDriver m;
  terminal::ResetMouse(m, 25);
  const MouseAction actions[] = {MouseAction::WheelUp, MouseAction::WheelDown,
                                 MouseAction::WheelLeft, MouseAction::WheelRight};
  for (MouseAction a : actions) {
    terminal::PlaceMouse(m, 319, 103);
    Apply(m, Report(a, 40, 13));
    int column = m.X / 8, row = m.Y / 8;
    switch (a) {
      case MouseAction::WheelUp:
        EXPECT_GT(13 - row, 1);
        EXPECT_EQ(column, 39);
        break;
      case MouseAction::WheelDown:
        EXPECT_GT(row - 13, 1);
        EXPECT_EQ(column, 39);
        break;
      case MouseAction::WheelLeft:
        EXPECT_GT(40 - column, 3);
        EXPECT_EQ(row, 12);
        break;
      case MouseAction::WheelRight:
        EXPECT_GT(column - 40, 3);
        EXPECT_EQ(row, 12);
        break;
      default: break;
    }
  }
}

}  // namespace
