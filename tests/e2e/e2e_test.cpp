// The converter itself in a terminal, typed at as a user would, on a scratch folder.
#include <signal.h>

#include "tests/e2e/converter_session.h"

namespace {

using namespace e2e;

// Runs the converter through whole sessions: typing the year, moving through the picker,
// converting or cancelling, and leaving by the exit prompt, by Ctrl-C or by a signal. Each test
// builds its own Converter, so it has a fresh folder and process and shares nothing with the
// others. Keys and mouse events go in through the session, and the checks read the emulated
// screen, the exit status and the bytes on disk. Where a check depends on a redraw, the test first
// waits for a cell or text that shows the redraw has arrived.
TEST(EndToEnd, TitleLinesYearFieldAndThePickerWindowOnItsCells) {
  Converter r;
  ASSERT_TRUE(r.Shows(3, kTitle3, 1)) << r.Screen().Dump();
  // One column more than the title's eight letters, to show that a blank follows it.
  EXPECT_EQ(r.Text(1, 1, 9), std::string(kTitle1) + " ");
  EXPECT_EQ(r.Text(1, 2, 43), std::string(kTitle2) + " ");
  // The empty field is columns 1 and 2; the point in column 3 is already there before anything is
  // typed.
  EXPECT_EQ(r.Text(1, 4, 4), "  . ");
  EXPECT_EQ(r.Screen().Cell(3, 4).Fg, 7) << "the field in the start-up colour";

  r.UpToThePicker();
  EXPECT_EQ(r.Text(1, 4, 3), "94.");
  EXPECT_EQ(r.Screen().Cell(1, 4).Fg, 15) << "typed characters in colour 15";

  // The full-form window: single frame, columns 13 to 67, rows 5 to 14, in 7 on 1.
  const std::vector<std::pair<std::pair<int, int>, std::string>> corners = {
      {{13, 5}, "\u250C"},  {{67, 5}, "\u2510"}, {{13, 14}, "\u2514"}, {{67, 14}, "\u2518"},
      {{40, 14}, "\u2500"}, {{13, 9}, "\u2502"}, {{67, 9}, "\u2502"}};
  for (const auto& [at, glyph] : corners) {
    EXPECT_EQ(r.Text(at.first, at.second, 1), glyph) << at.first << "," << at.second;
    EXPECT_EQ(r.Screen().Cell(at.first, at.second).Fg, 7);
    EXPECT_EQ(r.Screen().Cell(at.first, at.second).Bg, 1);
  }
  EXPECT_EQ(r.Text(15, 5, 10), "C:\\94*.dat");
  EXPECT_EQ(r.Screen().Cell(15, 5).Bg, 1);
  // Entries: the subfolder first, then the rosters of 94, in name order.
  EXPECT_EQ(r.Text(14, 6, 21), " LEAGUE         <DIR>");
  // The name takes 13 columns with its blanks and the size 8, which makes the 21 read here.
  EXPECT_EQ(r.Text(14, 7, 21), " 94ALPHA.DAT " + SizeField(kRoster.size()));
  EXPECT_EQ(r.Text(14, 8, 21), " 94BRAVO.DAT " + SizeField(kOtherRoster.size()));
  EXPECT_EQ(r.Text(62, 7, 5), "   A ") << "the archive letter";
  // Columns 14 to 66 are the full width inside the frame, so a listed 95OTHER.DAT or NOTES.TXT
  // would show here.
  EXPECT_EQ(r.Text(14, 9, 53), std::string(53, ' ')) << "nothing else matches 94*.dat";
  EXPECT_TRUE(r.Highlighted(1));
  EXPECT_EQ(r.Screen().Cell(15, 6).Fg, 0) << "highlight: 0 on 3";
  EXPECT_EQ(r.Screen().Cell(15, 7).Fg, 15) << "a file: 15 on 0";
  EXPECT_EQ(r.Screen().Cell(15, 7).Bg, 0);
  r.Session.Type("\x1b[B");
  // The key is handled asynchronously; without this wait the colours below could be read from the
  // old drawing.
  ASSERT_TRUE(r.WaitHighlighted(2));
  EXPECT_EQ(r.Screen().Cell(15, 6).Fg, 14) << "a folder, no longer current: 14 on 0";
  EXPECT_EQ(r.Screen().Cell(15, 6).Bg, 0);
  EXPECT_FALSE(r.Screen().CursorVisible()) << "the picker hides the cursor";

  // Esc: the screen comes back, the problem line, the file untouched.
  r.Session.Type("\x1b");
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  EXPECT_EQ(r.Screen().Cell(1, 5).Fg, 14);
  // Row 6 stays empty between the outcome in row 5 and the exit prompt in row 7.
  EXPECT_EQ(r.Text(1, 6, 80), std::string(80, ' '));
  EXPECT_EQ(r.Text(1, 8, 80), std::string(80, ' ')) << "the window is gone";
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
  r.ExpectTerminalGivenBack();
}

TEST(EndToEnd, BriefFormAndBack) {
  Converter r;
  r.UpToThePicker();
  r.Session.Type("\x1b[B ");  // Down, then Space
  // The brief form: 5 cells of 14 columns from column 5 in a window from column 4.
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(4, 5, 1) == "\u250C"; }))
      << r.Screen().Dump();
  // Five cells of 14 columns fill columns 5 to 74, which puts the right edge in column 75.
  EXPECT_EQ(r.Text(75, 5, 1), "\u2510");
  EXPECT_EQ(r.Text(5, 6, 42), " LEAGUE        94ALPHA.DAT   94BRAVO.DAT  ");
  // The second cell covers columns 19 to 32, so column 20 is the first letter of 94ALPHA.DAT;
  // column 6 is the first letter of LEAGUE.
  EXPECT_EQ(r.Screen().Cell(20, 6).Bg, 3) << "94ALPHA.DAT stays current";
  EXPECT_EQ(r.Screen().Cell(6, 6).Bg, 0);
  // Both forms have their bottom edge in row 14, so the full form's corner in column 13 must have
  // become part of a plain line.
  EXPECT_EQ(r.Text(13, 14, 1), "\u2500") << "the old window's corner is gone";
  r.Session.Type(" ");
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(13, 5, 1) == "\u250C"; }))
      << r.Screen().Dump();
  // The entry chosen in the full form before the switch is still current after going there and
  // back.
  EXPECT_TRUE(r.WaitHighlighted(2));
  EXPECT_EQ(r.Text(4, 5, 1), " ") << "the brief window is gone";
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

TEST(EndToEnd, EnterOnASubfolderAndOnDotDot) {
  Converter r;
  r.UpToThePicker();
  r.Session.Type("\r");  // LEAGUE is current
  ASSERT_TRUE(r.Shows(5, "C:\\LEAGUE\\94*.dat", 15)) << r.Screen().Dump();
  // Inside a subfolder the way back up is listed first, ahead of the rosters, and is the entry
  // highlighted on arrival.
  EXPECT_EQ(r.Text(14, 6, 16), " ..             ");
  EXPECT_EQ(r.Text(14, 7, 13), " 94SUB.DAT   ");
  EXPECT_TRUE(r.WaitHighlighted(1));
  r.Session.Type("\r");  // ".."
  // The frame line right after the title shows that nothing is left of the longer
  // C:\LEAGUE\94*.dat.
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat\u2500", 15)) << r.Screen().Dump();
  EXPECT_EQ(r.Text(14, 6, 8), " LEAGUE ");
  EXPECT_TRUE(r.WaitHighlighted(1));
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

TEST(EndToEnd, EnterOnAFileConvertsItByteForByte) {
  Converter r;
  r.UpToThePicker();
  r.Session.Type("\x1b[B");
  ASSERT_TRUE(r.WaitHighlighted(2));
  r.Session.Type("\r");
  ASSERT_TRUE(r.Shows(5, "msg: File - C:\\94ALPHA.DAT - has been converted", 1))
      << r.Screen().Dump();
  // The message is 47 characters long from column 1, so columns 48 to 80 must be blank.
  EXPECT_EQ(r.Text(48, 5, 33), std::string(33, ' ')) << "nothing after the outcome";
  EXPECT_EQ(r.Screen().Cell(1, 5).Fg, 14);
  EXPECT_EQ(r.Text(1, 6, 80), std::string(80, ' '));
  ASSERT_TRUE(r.Shows(7, kExitPrompt, 1));
  EXPECT_EQ(r.Screen().CursorRow(), 7);
  // The prompt's 29 characters fill columns 1 to 29.
  EXPECT_EQ(r.Screen().CursorColumn(), 30) << "the cursor right after the prompt";
  // At the exit prompt only Enter counts.
  r.Session.Type("x\x1b[A\x1bOP");
  // Gives the program time to act on the three keys; without the pause, finding it still running
  // would prove nothing.
  r.Session.Pump(150);
  EXPECT_FALSE(r.Session.Exited());
  r.Session.Type("\r");
  ASSERT_TRUE(r.Session.WaitForExit());
  EXPECT_EQ(r.Session.ExitCode(), 0);
  EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
  EXPECT_EQ(r.Folder.File("94BRAVO.DAT"), kOtherRoster);
  EXPECT_EQ(Names(r.Folder.Path), (std::set<std::string>{"94ALPHA.DAT", "94BRAVO.DAT",
                                                         "95OTHER.DAT", "NOTES.TXT", "LEAGUE"}))
      << "no temporary file left";
  r.ExpectTerminalGivenBack();
}

TEST(EndToEnd, MouseMovesTheHighlightAndTheLeftButtonChooses) {
  Converter r;
  r.UpToThePicker();
  // This first report gives the later moves a position to be measured from.
  r.Session.MouseMove(40, 10);  // where the real pointer is
  r.Session.Pump(50);
  r.Session.MouseMove(40, 13);  // three rows down: one "moved down"
  ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
  r.Session.MouseMove(40, 12);  // one row up: "moved up" comes sooner
  ASSERT_TRUE(r.WaitHighlighted(1)) << r.Screen().Dump();
  r.Session.MouseWheel(true, 40, 12);
  ASSERT_TRUE(r.WaitHighlighted(2)) << "a wheel notch is one movement";
  r.Session.Pump(50);
  // The button chooses the highlighted entry, not the one under the pointer: row 12 would be entry
  // 7, which is empty, while 94ALPHA.DAT is highlighted in row 7.
  r.Session.MousePress(0, 40, 12);
  r.Session.MouseRelease(0, 40, 12);
  ASSERT_TRUE(r.Shows(5, "msg: File - C:\\94ALPHA.DAT - has been converted", 1))
      << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
}

TEST(EndToEnd, RightButtonCancels) {
  Converter r;
  r.UpToThePicker();
  // Button 2 is the right one and 0 the left. LEAGUE is highlighted, yet the click neither opens
  // it nor converts anything: it ends the picker as Esc does.
  r.Session.MousePress(2, 40, 12);
  r.Session.MouseRelease(2, 40, 12);
  ASSERT_TRUE(r.Shows(5, kProblem, 1)) << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
}

// Clicks at the year prompt, where nothing reads the mouse, are over when the picker
// opens: they neither choose its first entry nor cancel it.
TEST(EndToEnd, AClickBeforeThePickerOpensDoesNothingThere) {
  for (int button : {0, 2}) {
    Converter r;
    ASSERT_TRUE(r.Shows(3, kTitle3));
    r.Session.MousePress(button, 40, 12);
    r.Session.MouseRelease(button, 40, 12);
    // Lets the click reach the program while it is still waiting for the year.
    r.Session.Pump(300);
    r.UpToThePicker();
    // Leaves time for a late reaction to the click; the picker must still be open on its first
    // entry afterwards.
    r.Session.Pump(400);
    EXPECT_EQ(r.Text(15, 5, 11), "C:\\94*.dat\u2500") << "button " << button << "\n"
                                                    << r.Screen().Dump();
    EXPECT_TRUE(r.Highlighted(1)) << "button " << button;
    r.Session.Type("\x1b");
    r.EndAtTheExitPrompt();
    r.Folder.ExpectUntouched();
  }
}

TEST(EndToEnd, CtrlCInTheYearFieldAndInThePickerEndsWith255) {
  for (bool inPicker : {false, true}) {
    Converter r;
    if (inPicker)
      r.UpToThePicker();
    else
      ASSERT_TRUE(r.Shows(3, kTitle3));
    // Ctrl-C goes straight to the end of the program, with no exit prompt to answer. The status is
    // an ordinary exit code, 255, not death by a signal.
    r.Session.Type("\x03");
    ASSERT_TRUE(r.Session.WaitForExit()) << r.Screen().Dump();
    EXPECT_EQ(r.Session.ExitCode(), 255) << (inPicker ? "picker" : "year field");
    r.ExpectTerminalGivenBack();
    r.Folder.ExpectUntouched();
  }
}

TEST(EndToEnd, SigtermGivesTheTerminalBack) {
  Converter r;
  r.UpToThePicker();
  r.Session.Signal(SIGTERM);
  ASSERT_TRUE(r.Session.WaitForExit());
  // The program must still be seen to die of SIGTERM itself, although it restores the terminal
  // first.
  EXPECT_EQ(r.Session.ExitSignal(), SIGTERM);
  r.ExpectTerminalGivenBack();
  r.Folder.ExpectUntouched();
}

TEST(EndToEnd, TerminalSizes) {
  struct Case {
    int Rows, Columns;
  };
  for (const Case& c : {Case{24, 80}, Case{50, 132}}) {
    Converter r(c.Rows, c.Columns);
    r.UpToThePicker();
    // The window keeps its place whatever the terminal's size: the corner is in column 67, row 14
    // in both cases.
    EXPECT_EQ(r.Text(67, 14, 1), "\u2518") << c.Columns << "x" << c.Rows;
    // At 132 columns this compares 52 cells; at 80 the count is 0 and there is nothing to compare.
    EXPECT_EQ(r.Text(81, 5, c.Columns - 80), std::string(c.Columns - 80, ' '))
        << "nothing beyond column 80";
    // Down and Enter are sent together, so the program must take them in order: Enter has to act
    // on the entry that Down moved to.
    r.Session.Type("\x1b[B\r");
    ASSERT_TRUE(r.Shows(5, "has been converted")) << r.Screen().Dump();
    r.EndAtTheExitPrompt();
    EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
    r.ExpectTerminalGivenBack();
  }
}

TEST(EndToEnd, SeventyNineColumnsIsRefused) {
  Converter r(25, 79);
  // No key is typed: the refusal must not wait at an exit prompt.
  ASSERT_TRUE(r.Session.WaitForExit());
  EXPECT_EQ(r.Session.ExitCode(), 1);
  EXPECT_NE(r.Screen().Dump().find("at least 80 columns by 10 rows; it is 79 by 25"),
            std::string::npos)
      << r.Screen().Dump();
  EXPECT_FALSE(r.Screen().AltScreen());
  r.Folder.ExpectUntouched();
}

TEST(EndToEnd, RedirectedStandardOutputKeepsTheScreenOnTheTerminal) {
  // Kept apart because out.txt in the converter's own folder would add a file beside the rosters.
  // Declared before the Converter, it is also deleted after it.
  Season output;  // a folder of its own for the redirected output
  const std::string file = output.Path + "/out.txt";
  Converter r(25, 80, {}, file);
  r.UpToThePicker();
  r.Session.Type("\x1b[B\r");
  ASSERT_TRUE(r.Shows(5, "has been converted")) << r.Screen().Dump();
  r.EndAtTheExitPrompt();
  EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
  EXPECT_EQ(ReadFile(file), "msg: File - C:\\94ALPHA.DAT - has been converted\n")
      << "the screen goes to the terminal; only the outcome, once, to the file";
}

// Takes the steps to the picker itself, since UpToThePicker waits for background colour 3, which
// never appears without colours. The highlight is recognised by the reverse attribute instead.
TEST(EndToEnd, MonochromeTerminalHighlightsInReverse) {
  Converter r(25, 80, {"NO_COLOR=1"});
  ASSERT_TRUE(r.Shows(3, kTitle3));
  r.Session.Type("94");
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Screen().Cell(15, 6).Reverse; }));
  EXPECT_EQ(r.Screen().Cell(15, 6).Fg, -1) << "no colours at all";
  EXPECT_FALSE(r.Screen().Cell(15, 7).Reverse);
  r.Session.Type("\x1b[B");
  // The new row is awaited first; only then is the old one checked for having lost its highlight.
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Screen().Cell(15, 7).Reverse; }));
  EXPECT_FALSE(r.Screen().Cell(15, 6).Reverse);
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
}

}  // namespace
