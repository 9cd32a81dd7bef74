/*
 * Drives the text console against the simulated PC and checks the resulting cells, attributes,
 * cursor and exit codes. The fixture resets the machine, paints the screen and only then starts
 * the console, because start-up takes its colour from the screen; tests that need another adapter,
 * mode or row count repeat that sequence themselves. Break tests run inside sim::Run, which
 * reports how the program ended.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/sim/sim.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::FillScreen(' ', 0x1E);  // yellow on blue under the cursor
    StartConsole();
  }
};

// 9Eh is blink (80h) over 1Eh; only the blink bit is dropped, so background 1 and foreground 14
// survive.
TEST_F(Console, StartUpTakesTheColourUnderTheCursorWithoutBlink) {
  sim::Reset();
  sim::FillScreen(' ', 0x9E);
  StartConsole();
  EXPECT_EQ(ConsoleAttribute(), 0x1E);
  EXPECT_EQ(sim::VideoModeSets(), 0);
}

// Mode 13h is graphics and has to be replaced by mode 3, while the monochrome adapter is already
// in text mode 7 and must be left without a mode set.
TEST_F(Console, StartUpSetsATextModeOnlyWhenNeeded) {
  sim::Reset();
  sim::SetVideoMode(0x13);
  StartConsole();
  EXPECT_EQ(sim::VideoMode(), 3);
  EXPECT_EQ(sim::VideoModeSets(), 1);
  sim::Reset();
  sim::SetAdapter(sim::Adapter::Monochrome);
  StartConsole();
  EXPECT_EQ(sim::VideoMode(), 7);
  EXPECT_EQ(sim::VideoModeSets(), 0);
}

// The query answers with the number of rows less one, so 49 means 50 rows; on the CGA adapter the
// count is 25.
TEST_F(Console, RowsFromTheFontQuery) {
  EXPECT_EQ(ConsoleRows(), 25);
  sim::Reset();
  sim::SetFontRowsAnswer(49);
  StartConsole();
  EXPECT_EQ(ConsoleRows(), 50);
  sim::Reset();
  sim::SetAdapter(sim::Adapter::Cga);
  StartConsole();
  EXPECT_EQ(ConsoleRows(), 25);
}

TEST_F(Console, ClearAndWriteInTheCurrentColour) {
  SetTextColour(14);
  ClearScreen();
  EXPECT_EQ(sim::AttrAt(80, 25), 0x1E);
  EXPECT_EQ(sim::CursorColumn(), 1);
  WriteText("Valdorik");
  WriteLineEnd();
  SetTextColour(15);
  WriteChar('X');
  EXPECT_EQ(sim::TextAt(1, 1, 8), "Valdorik");
  EXPECT_EQ(sim::CharAt(1, 2), 'X');
  EXPECT_EQ(sim::AttrAt(1, 2), 0x1F);
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(Console, ControlCharacters) {
  ClearScreen();
  WriteText("AB\bC");  // BS moves back one column
  EXPECT_EQ(sim::TextAt(1, 1, 2), "AC");
  // The cursor stands at column 3 after "AC", so four steps back would pass the left edge.
  WriteText("\b\b\b\b");  // never past column 1
  EXPECT_EQ(CursorColumn(), 1);
  WriteText("xy\rZ");
  EXPECT_EQ(sim::TextAt(1, 1, 2), "Zy");
  WriteText("\n");  // LF keeps the column
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 2);
  size_t tones = sim::Tones().size();
  WriteText("\a");
  EXPECT_EQ(sim::Tones().size(), tones + 2);
  EXPECT_EQ(CursorColumn(), 2);
  // The bell adds two entries to the tone record but draws nothing and leaves the cursor alone.
  EXPECT_EQ(sim::CharAt(2, 2), ' ');
}

TEST_F(Console, WrapsAtColumn80AndScrollsAtTheBottom) {
  ClearScreen();
  MoveCursor(79, 1);
  WriteText("abc");
  EXPECT_EQ(sim::TextAt(79, 1, 2), "ab");
  EXPECT_EQ(sim::CharAt(1, 2), 'c');
  MoveCursor(1, 25);
  WriteText("last");
  WriteLineEnd();
  EXPECT_EQ(sim::TextAt(1, 24, 4), "last");
  EXPECT_EQ(sim::TextAt(1, 25, 4), "    ");
  EXPECT_EQ(sim::CharAt(79, 1), ' ');  // row 1 scrolled away
  EXPECT_EQ(sim::CharAt(1, 1), 'c');
  EXPECT_EQ(CursorRow(), 25);
}

// A move with either coordinate out of range is dropped whole, not clamped: the cursor stays at
// column 10, row 5.
TEST_F(Console, MovesOutsideTheScreenAreIgnored) {
  MoveCursor(10, 5);
  MoveCursor(81, 5);
  MoveCursor(10, 26);
  MoveCursor(0, 1);
  EXPECT_EQ(CursorColumn(), 10);
  EXPECT_EQ(CursorRow(), 5);
}

TEST_F(Console, ExtendedKeysReadAsZeroThenCode) {
  sim::TypeKeys({sim::Key('a'), sim::Extended(sim::kUp), sim::Key('\r')});
  EXPECT_EQ(ReadConsoleKey(), 'a');
  EXPECT_EQ(ReadConsoleKey(), 0);
  EXPECT_TRUE(ConsoleKeyWaiting());  // the code is still to come
  EXPECT_EQ(ReadConsoleKey(), 0x48);
  EXPECT_EQ(ReadConsoleKey(), '\r');
  EXPECT_THROW(ReadConsoleKey(), sim::ScriptExhausted);
}

// The break is queued between the two keys, so '1' is still delivered and the second read ends the
// program before it can return '2'.
TEST_F(Console, BreakEndsTheProgramWithCaretC) {
  sim::TypeKey(sim::Key('1'));
  sim::PressBreak();
  sim::TypeKey(sim::Key('2'));
  ClearScreen();
  sim::RunResult r = sim::Run([] {
    EXPECT_EQ(ReadConsoleKey(), '1');
    ReadConsoleKey();
    ADD_FAILURE() << "the key after the break was read";
  });
  EXPECT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 255);
  EXPECT_EQ(sim::TextAt(1, 1, 2), "^C");
  // A line end follows the ^C, so the cursor has left row 1.
  EXPECT_EQ(sim::CursorRow(), 2);
}

TEST_F(Console, TextColourKeepsTheBackgroundAndTakesBlinkFromTheForeground) {
  // Start-up colour 1Eh: background 1. Each step starts from the previous one.
  const struct {
    uint8_t Foreground, Attribute;
  } steps[] = {
      {0, 0x10}, {15, 0x1F},
      {0x8E, 0x9E},  // blink comes with the foreground
      {14, 0x1E},    // and goes with the next one
      {0x1C, 0x1C},  // bits 4-6 of the foreground never reach the background
  };
  for (const auto& s : steps) {
    SetTextColour(s.Foreground);
    EXPECT_EQ(ConsoleAttribute(), s.Attribute) << int(s.Foreground);
  }
}

// Filling the last cell scrolls without waiting for another character: Z ends up on row 24 and the
// cursor at column 1 of row 25. The new row is 14h, background 1 with the foreground 4 just set.
TEST_F(Console, BottomRightCellScrollsAtOnceAndTheNewRowTakesTheCurrentColour) {
  ClearScreen();
  WriteText("top");
  SetTextColour(4);
  MoveCursor(80, 25);
  WriteChar('Z');
  EXPECT_EQ(sim::CharAt(80, 24), 'Z');
  EXPECT_EQ(sim::TextAt(1, 1, 3), "   ");  // "top" scrolled away
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(sim::CharAt(column, 25), ' ') << column;
    ASSERT_EQ(sim::AttrAt(column, 25), 0x14) << column;
  }
}

TEST_F(Console, BreakNoticedAtAWriteStopsItBeforeItsText) {
  ClearScreen();
  MoveCursor(1, 3);
  sim::PressBreak();
  sim::RunResult r = sim::Run([] {
    WriteText("abc");
    ADD_FAILURE() << "the write went on after the break";
  });
  EXPECT_TRUE(r.Ended);
  EXPECT_EQ(r.ExitCode, 255);
  EXPECT_EQ(sim::TextAt(1, 3, 3), "^C ");
  EXPECT_EQ(sim::CursorRow(), 4);
}

// The font query may answer any row count up to the last 8-bit value; row counters
// must neither wrap nor run forever on the tallest screens.
TEST(ConsoleTall, ClearScrollAndLineEndOnTheTallestScreens) {
  const struct {
    // The row count is this answer plus one, held at 255: 254 gives 255, and 255 gives 255 too
    // instead of wrapping to 0.
    uint8_t FontRows;
    int Rows;
  } cases[] = {{49, 50}, {199, 200}, {253, 254}, {254, 255}, {255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.FontRows));
    sim::Reset();
    sim::SetFontRowsAnswer(c.FontRows);
    StartConsole();
    ASSERT_EQ(ConsoleRows(), c.Rows);
    sim::FillScreen('.', 0x07);
    ClearScreen();
    // Row 50 exists in every case, the shortest screen here having 50 rows.
    EXPECT_EQ(sim::CharAt(80, 50), ' ');
    EXPECT_EQ(sim::CursorRow(), 1);

    // Offset 40 * 160 skips 40 rows of 80 two-byte cells; 58h is the X and 07h its attribute.
    sim::SetCell(0xB800, 40 * 160, 0x0758);  // an X on row 41
    MoveCursor(1, static_cast<uint8_t>(c.Rows));
    EXPECT_EQ(CursorRow(), c.Rows);
    WriteText("end");
    // The line end on the bottom row has to scroll, which carries the X from row 41 to row 40
    // while the cursor stays on the last row.
    WriteLineEnd();
    EXPECT_EQ(CursorRow(), c.Rows);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(sim::CharAt(1, 40), 'X');  // scrolled up by one row
    EXPECT_EQ(sim::CharAt(1, 41), ' ');
  }
}

}  // namespace
