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

// The range of a DOS driver in text mode: 640 by 200 pixels at least, 8 per row on taller
// screens; the reader's re-centred pointer (319, 103) must stay where it is put, or it
// reads as a movement up at every call.
TEST(MouseDriver, ResetGivesTheTextModeRangeAndCentresThePointer) {
  struct Case {
    int Rows, MaxY, CentreY;
  };
  for (const Case& c : {Case{10, 199, 100}, Case{11, 199, 100}, Case{12, 199, 100},
                        Case{13, 199, 100}, Case{25, 199, 100}, Case{26, 207, 104},
                        Case{50, 399, 200}}) {
    MouseDriver m;
    terminal::ResetMouse(m, c.Rows);
    EXPECT_EQ(m.MaxX, 639) << c.Rows << " rows";
    EXPECT_EQ(m.MaxY, c.MaxY) << c.Rows << " rows";
    EXPECT_EQ(m.X, 320) << c.Rows << " rows";
    EXPECT_EQ(m.Y, c.CentreY) << c.Rows << " rows";
    terminal::PlaceMouse(m, 319, 103);
    EXPECT_EQ(m.Y, 103) << c.Rows << " rows: placed where the reader puts it";
  }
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

// A click whose press and release come in one read still shows as a press, once, to the
// next poll of a program that is reading the buttons; a click that came before the
// program looked (after the reset, or a long time after its last look) is over.
TEST(MouseDriver, QuickClickIsSeenOnlyWhileTheProgramReadsTheButtons) {
  struct Case {
    const char* Name;
    long LastReadMs;  // before the click at 10000; -1: no read since the reset
    uint16_t Shown;
  };
  const Case cases[] = {
      {"read just before", 10000, 2},
      {"read a second before (an idle wait)", 9000, 2},
      {"read at the limit", 10000 - terminal::kReadingGapMs, 2},
      {"read long before", 10000 - terminal::kReadingGapMs - 1, 0},
      {"never read since the reset (the year field, a paste)", -1, 0},
  };
  for (const Case& c : cases) {
    MouseDriver m;
    terminal::ResetMouse(m, 25);
    if (c.LastReadMs >= 0) {
      EXPECT_EQ(terminal::ReadButtons(m, c.LastReadMs), 0) << c.Name;
    }
    Apply(m, Report(MouseAction::Press, 10, 10, 2), 10000);
    Apply(m, Report(MouseAction::Release, 10, 10, 2), 10000);
    EXPECT_EQ(m.Buttons, 0);
    EXPECT_EQ(terminal::ReadButtons(m, 10000), c.Shown) << c.Name;
    EXPECT_EQ(terminal::ReadButtons(m, 10001), 0) << c.Name << ": only once";
    EXPECT_EQ(terminal::TakeMousePresses(m, 1), 1) << c.Name << ": counted all the same";
  }
  // A read that sleeps in its wait for input is reading while it sleeps.
  {
    MouseDriver m;
    terminal::ResetMouse(m, 25);
    terminal::ReadButtons(m, 8000);
    terminal::StartReading(m, 9100);
    Apply(m, Report(MouseAction::Press, 10, 10, 0), 10000);
    Apply(m, Report(MouseAction::Release, 10, 10, 0), 10000);
    EXPECT_EQ(terminal::ReadButtons(m, 10000), 1) << "a click during a sleeping read";
  }
  // A reset clears what came before it, reads included.
  MouseDriver m;
  terminal::ResetMouse(m, 25);
  terminal::ReadButtons(m, 10000);
  terminal::ResetMouse(m, 25);
  Apply(m, Report(MouseAction::Press, 10, 10, 0), 10000);
  Apply(m, Report(MouseAction::Release, 10, 10, 0), 10000);
  EXPECT_EQ(terminal::ReadButtons(m, 10000), 0);
  // A held button shows as long as it is down, however it began.
  Apply(m, Report(MouseAction::Press, 10, 10, 0), 10000);
  EXPECT_EQ(terminal::ReadButtons(m, 10000), 1);
  EXPECT_EQ(terminal::ReadButtons(m, 90000), 1) << "held: shown as long as it is down";
}

// A press first read with the pointer away from where it was put reads as a movement;
// held on, it must not show as the button afterwards, when the pointer is put back.
TEST(MouseDriver, APressThatMovedThePointerShowsOnceThenNotWhileHeld) {
  MouseDriver m;
  terminal::ResetMouse(m, 25);
  terminal::ReadButtons(m, 1000);
  Apply(m, Report(MouseAction::Move, 40, 7));
  terminal::PlaceMouse(m, 319, 103);
  Apply(m, Report(MouseAction::Press, 40, 12, 0));  // five rows away from the last motion
  EXPECT_EQ(m.Y, 143);
  EXPECT_EQ(terminal::ReadButtons(m, 1000), 1) << "read with the movement";
  terminal::PlaceMouse(m, 319, 103);
  EXPECT_EQ(terminal::ReadButtons(m, 1200), 0) << "held, put back: no longer the button";
  EXPECT_EQ(terminal::ReadButtons(m, 1400), 0);
  Apply(m, Report(MouseAction::Release, 40, 12, 0));
  Apply(m, Report(MouseAction::Press, 40, 12, 0));  // pressed again where it is
  EXPECT_EQ(terminal::ReadButtons(m, 1500), 1);
  EXPECT_EQ(terminal::ReadButtons(m, 1700), 1) << "a press where the pointer was put holds";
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
