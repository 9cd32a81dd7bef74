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

TEST_F(Console, StartUpTakesTheColourUnderTheCursorWithoutBlink) {
  sim::Reset();
  sim::FillScreen(' ', 0x9E);
  StartConsole();
  EXPECT_EQ(ConsoleAttribute(), 0x1E);
  EXPECT_EQ(sim::VideoModeSets(), 0);
}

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
  EXPECT_EQ(sim::CursorRow(), 2);
}

}  // namespace
