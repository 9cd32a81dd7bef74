// The pure parts of the console half: attributes, the mouse records, the tone's bell.
#include <gtest/gtest.h>

#include "platform/windows/win32.h"

#include "platform/windows/console/attributes.h"
#include "platform/windows/console/changed_cells.h"
#include "platform/windows/console/console_pc.h"
#include "platform/windows/console/mouse_pointer.h"
#include "platform/machine.h"

namespace {

TEST(ConsoleAttributes, ColourBitsAreTheConsolesAndBlinkIsAnIntenseBackground) {
  const struct {
    uint8_t Pc;
    uint16_t Console;
  } cases[] = {
      {0x07, 0x07},  // grey on black
      {0x1F, 0x1F},  // white on blue: blue is bit 0 on both, no swap
      {0x30, 0x30},  // black on cyan
      {0x4E, 0x4E},  // yellow on red
      {0x9E, 0x9E},  // blinking yellow on blue: intense blue background (BACKGROUND_INTENSITY)
      {0xF0, 0xF0},
  };
  for (const auto& c : cases) {
    bool hidden = true;
    EXPECT_EQ(wincon::ConsoleAttribute(c.Pc, false, hidden), c.Console) << std::hex << int(c.Pc);
    EXPECT_FALSE(hidden);
  }
}

TEST(ConsoleAttributes, MonochromeAttributesAsTheMdaShowsThem) {
  constexpr uint16_t kUnderscore = 0x8000;
  const struct {
    uint8_t Pc;
    uint16_t Console;
    bool Hidden;
  } cases[] = {
      {0x07, 0x07, false}, {0x0F, 0x0F, false},               // normal, intense
      {0x01, 0x07 | kUnderscore, false},                      // underline
      {0x09, 0x0F | kUnderscore, false},                      // intense underline
      {0x70, 0x70, false}, {0xF0, 0x70, false},               // reverse
      {0x00, 0x00, true}, {0x08, 0x00, true}, {0x88, 0x00, true},  // nothing shows
      {0x1E, 0x0F, false},                                    // a colour attribute: intense
      {0x17, 0x07, false},
  };
  for (const auto& c : cases) {
    bool hidden = !c.Hidden;
    EXPECT_EQ(wincon::ConsoleAttribute(c.Pc, true, hidden), c.Console) << std::hex << int(c.Pc);
    EXPECT_EQ(hidden, c.Hidden) << std::hex << int(c.Pc);
  }
}

TEST(ChangedCells, OnlyTheSpanFromTheFirstToTheLastChangedCellIsSent) {
  uint8_t now[80 * 2];
  uint16_t shown[80];
  for (int c = 0; c < 80; ++c) {
    now[c * 2] = ' ';
    now[c * 2 + 1] = 0x07;
    shown[c] = 0x0720;
  }
  int first, last;
  EXPECT_FALSE(wincon::ChangedSpan(now, shown, 80, first, last)) << "nothing changed";
  now[10 * 2] = 'A';
  ASSERT_TRUE(wincon::ChangedSpan(now, shown, 80, first, last));
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 10);
  now[60 * 2 + 1] = 0x30;  // an attribute alone changes a cell too
  ASSERT_TRUE(wincon::ChangedSpan(now, shown, 80, first, last));
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 60);
  ASSERT_TRUE(wincon::ChangedSpan(now, nullptr, 80, first, last)) << "nothing known: all of it";
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 79);
}

wincon::MouseRecord At(int column, int row, uint32_t buttons = 0, uint32_t flags = 1) {
  return {static_cast<int16_t>(column), static_cast<int16_t>(row), buttons, flags};
}

void Apply(wincon::MouseDriver& m, const wincon::MouseRecord& r) { wincon::ApplyMouseRecord(m, r, 1000); }

TEST(MousePointer, MovementsMoveTheVirtualPointerByTheirDeltaFromWhereItWasPlaced) {
  wincon::MouseDriver m;
  mouse_driver::ResetMouse(m, 25);
  EXPECT_EQ(m.X, 320);
  EXPECT_EQ(m.Y, 100);
  Apply(m, At(70, 20));  // the first record only tells where the real one is
  EXPECT_EQ(m.X, 320);
  Apply(m, At(72, 19));
  EXPECT_EQ(m.X, 336);
  EXPECT_EQ(m.Y, 92);
  mouse_driver::PlaceMouse(m, 320, 100);  // re-centred by the reader
  Apply(m, At(72, 22));
  EXPECT_EQ(m.Y, 124) << "a movement away from the re-centred pointer counts from the centre";
  Apply(m, At(0, 200));
  EXPECT_EQ(m.X, 0) << "clamped";
  EXPECT_EQ(m.Y, 199);
}

TEST(MousePointer, PressesAreCountedAndAQuickClickShowsInTheNextRead) {
  wincon::MouseDriver m;
  mouse_driver::ResetMouse(m, 25);
  mouse_driver::StartReading(m, 1000);  // the program reads the buttons
  Apply(m, At(10, 10, 1, 0));  // left down
  Apply(m, At(10, 10, 0, 0));  // and up before it looked
  EXPECT_EQ(mouse_driver::ReadButtons(m, 1000), 1);
  EXPECT_EQ(mouse_driver::ReadButtons(m, 1000), 0);
  Apply(m, At(10, 10, 2, 0));  // right down, held
  EXPECT_EQ(mouse_driver::ReadButtons(m, 1000), 2);
  EXPECT_EQ(mouse_driver::ReadButtons(m, 1000), 2);
  Apply(m, At(11, 10, 2, 1));  // dragging is no new press
  Apply(m, At(11, 10, 6, 2));  // the middle one as well: the console's bit 2
  EXPECT_EQ(mouse_driver::ReadButtons(m, 1000), 6);
  EXPECT_EQ(mouse_driver::TakeMousePresses(m, 0), 1);
  EXPECT_EQ(mouse_driver::TakeMousePresses(m, 1), 1);
  EXPECT_EQ(mouse_driver::TakeMousePresses(m, 1), 0) << "taken";
  EXPECT_EQ(mouse_driver::TakeMousePresses(m, 2), 1);
}

TEST(MousePointer, AWheelNotchMovesThePointer) {
  wincon::MouseDriver m;
  mouse_driver::ResetMouse(m, 25);
  Apply(m, At(40, 12, 0x00780000u, 4));  // away from the user
  EXPECT_EQ(m.Y, 100 - 24);
  Apply(m, At(40, 12, 0xFF880000u, 4));
  EXPECT_EQ(m.Y, 100);
  Apply(m, At(40, 12, 0x00780000u, 8));  // tilted right
  EXPECT_EQ(m.X, 320 + 48);
  Apply(m, At(40, 12, 0xFF880000u, 8));
  EXPECT_EQ(m.X, 320);
}

}  // namespace

// The bell rings once for each tone, when it begins (a tone started again before it was
// stopped is the same tone), and goes with the next frame. Wine's console drops a bell
// written to it, so this is checked here, not in a terminal.
TEST(Tone, EachToneRingsTheBellOnceWhenItBegins) {
  wincon::Pc.ToneOn = false;
  wincon::Pc.BellPending = false;
  machine::ToneOn(800);
  EXPECT_TRUE(wincon::Pc.BellPending);
  wincon::Present();  // no console taken here: the bell is dropped with the frame
  EXPECT_FALSE(wincon::Pc.BellPending);
  machine::ToneOn(440);
  EXPECT_FALSE(wincon::Pc.BellPending) << "the same tone";
  machine::ToneOff();
  EXPECT_FALSE(wincon::Pc.BellPending);
  machine::ToneOn(800);
  EXPECT_TRUE(wincon::Pc.BellPending) << "a new tone";
  machine::ToneOff();
  wincon::Present();
}

// The wait loops of the program poll again and again; a poll may sleep only once they
// have asked a few times with nothing new, and a key or a mouse record wakes them at once.
// (Without a console here, a poll that may sleep returns at once; its timeout shows.)
namespace {

INPUT_RECORD KeyDown(WORD virtualKey, WORD scan, WCHAR character) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = TRUE;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  r.Event.KeyEvent.wVirtualScanCode = scan;
  r.Event.KeyEvent.uChar.UnicodeChar = character;
  return r;
}

INPUT_RECORD MouseMoved(SHORT column, SHORT row) {
  INPUT_RECORD r{};
  r.EventType = MOUSE_EVENT;
  r.Event.MouseEvent.dwMousePosition = COORD{column, row};
  r.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
  return r;
}

// Polls the way the key reader does until it is idle: how many of them might not sleep.
uint32_t BusyPollsUntilIdle(void (*poll)()) {
  wincon::Polls = {};
  for (int i = 0; i < 50; ++i) poll();
  EXPECT_EQ(wincon::Polls.Count, 50u);
  EXPECT_EQ(wincon::Polls.LastTimeoutMs, wincon::kIdleWaitMs);
  return wincon::Polls.WithoutWait;
}

void PollKey() { EXPECT_FALSE(machine::KeyWaiting()); }
void PollMouse() {
  uint16_t buttons, x, y;
  machine::MouseGetState(buttons, x, y);
}

TEST(IdlePolls, RepeatedPollsWithNothingNewSleepAndAKeyOrAMouseRecordWakesThem) {
  for (auto poll : {PollKey, PollMouse}) {
    EXPECT_LE(BusyPollsUntilIdle(poll), wincon::kBusyLooks) << "the rest wait up to a second";

    INPUT_RECORD key = KeyDown('A', 0x1E, L'a');
    wincon::TakeInputRecords(&key, 1);
    wincon::Polls = {};
    ASSERT_TRUE(machine::KeyWaiting()) << "a key queued is answered without a poll";
    EXPECT_EQ(wincon::Polls.Count, 0u);
    EXPECT_EQ(machine::ReadKey(), 0x1E61);
    EXPECT_EQ(BusyPollsUntilIdle(poll), wincon::kBusyLooks) << "after a key the next polls look without sleeping";

    INPUT_RECORD moved[] = {MouseMoved(10, 10), MouseMoved(11, 10)};
    wincon::TakeInputRecords(moved, 2);
    EXPECT_EQ(BusyPollsUntilIdle(poll), wincon::kBusyLooks) << "after a mouse record too";

    INPUT_RECORD released = KeyDown('A', 0x1E, L'a');
    released.Event.KeyEvent.bKeyDown = FALSE;
    wincon::TakeInputRecords(&released, 1);
    EXPECT_EQ(BusyPollsUntilIdle(poll), 0u) << "a record that gives nothing is nothing new";
  }

  // A held button makes the picker act again and again: the mouse polls do not sleep
  // while it is down, and do once it is up.
  INPUT_RECORD held = MouseMoved(11, 10);
  held.Event.MouseEvent.dwEventFlags = 0;
  held.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  wincon::TakeInputRecords(&held, 1);
  wincon::Polls = {};
  for (int i = 0; i < 20; ++i) PollMouse();
  EXPECT_EQ(wincon::Polls.WithoutWait, 20u);
  INPUT_RECORD up = held;
  up.Event.MouseEvent.dwButtonState = 0;
  wincon::TakeInputRecords(&up, 1);
  EXPECT_EQ(BusyPollsUntilIdle(PollMouse), wincon::kBusyLooks);
}

// The buttons as the program reads them, records taken in as the console gives them: a
// click that came before the program read the buttons (while the year was typed) is over;
// one that came while it reads shows once.
TEST(MouseRead, AClickLatchesOnlyWhileTheProgramReadsTheButtons) {
  INPUT_RECORD there = MouseMoved(20, 10);
  INPUT_RECORD down = there;
  down.Event.MouseEvent.dwEventFlags = 0;
  down.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  INPUT_RECORD up = down;
  up.Event.MouseEvent.dwButtonState = 0;
  INPUT_RECORD click[] = {there, down, up};
  uint16_t buttons, x, y;

  machine::MouseReset();
  wincon::TakeInputRecords(click, 3);
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, 0) << "clicked before the program read the buttons";
  EXPECT_EQ(machine::MouseButtonPresses(0), 1) << "counted all the same";

  wincon::TakeInputRecords(click, 3);
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, 1) << "clicked while the program reads: shown";
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, 0) << "once";
}

// A press away from where the pointer last was moves it, and the reader takes the
// movement: once it has put the pointer back, the button held on is not the button.
TEST(MouseRead, APressThatMovesThePointerIsAMovementFirst) {
  INPUT_RECORD there = MouseMoved(20, 10);
  INPUT_RECORD downAway = MouseMoved(20, 15);
  downAway.Event.MouseEvent.dwEventFlags = 0;
  downAway.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  uint16_t buttons, x, y;

  machine::MouseReset();
  machine::MouseGetState(buttons, x, y);
  wincon::TakeInputRecords(&there, 1);
  machine::MouseSetPosition(319, 103);
  wincon::TakeInputRecords(&downAway, 1);
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(y, 143);
  EXPECT_EQ(buttons, 1) << "read with the movement";
  machine::MouseSetPosition(319, 103);
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, 0) << "held on, put back: no longer the button";
  INPUT_RECORD up = downAway;
  up.Event.MouseEvent.dwButtonState = 0;
  wincon::TakeInputRecords(&up, 1);
  wincon::TakeInputRecords(&downAway, 1);  // pressed again where it is
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, 1);
  machine::MouseSetPosition(319, 103);
  machine::MouseGetState(buttons, x, y);
  EXPECT_EQ(buttons, 1) << "a press where the pointer was holds";
}

}  // namespace
