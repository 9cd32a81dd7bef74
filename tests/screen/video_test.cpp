// Video start-up, attributes, repeated characters and text written into video memory.
#include <gtest/gtest.h>

#include <string>

#include "tests/screen/machine_setup.h"

namespace {

struct StartCase {
  const char* Name;
  sim::Adapter Adapter;
  int Mode;
  // The number of the last row, so 42 gives 43 rows. 0 counts as no answer and gives 25, and 255
  // is held at 255.
  int FontRowsAnswer;
  bool EgaOrBetter;
  // Follows the mode and not the adapter: a CGA forced into mode 7 is expected at 0xB000, and
  // without the snow check.
  uint16_t Segment;
  bool Snow;
  int Rows;
};

TEST(VideoStart, AdapterModeAndRows) {
  const StartCase cases[] = {
      {"monochrome mode 7", sim::Adapter::Monochrome, 7, 0, false, 0xB000, false, 25},
      {"CGA forced into mode 7", sim::Adapter::Cga, 7, 0, false, 0xB000, false, 25},
      {"VGA in mode 7", sim::Adapter::Vga, 7, 24, true, 0xB000, false, 25},
      {"CGA mode 3", sim::Adapter::Cga, 3, 0, false, 0xB800, true, 25},
      {"EGA mode 3, 43 rows", sim::Adapter::Ega, 3, 42, true, 0xB800, false, 43},
      {"VGA mode 3", sim::Adapter::Vga, 3, 24, true, 0xB800, false, 25},
      {"VGA mode 3, DL left at 0", sim::Adapter::Vga, 3, 0, true, 0xB800, false, 25},
      {"VGA mode 3, DL 49", sim::Adapter::Vga, 3, 49, true, 0xB800, false, 50},
      {"CGA mode 1", sim::Adapter::Cga, 1, 0, false, 0xB800, true, 25},
      {"VGA mode 3, DL 254", sim::Adapter::Vga, 3, 254, true, 0xB800, false, 255},
      // 256 rows do not fit in 8 bits; a screen of 0 rows would hide every cell.
      {"VGA mode 3, DL 255", sim::Adapter::Vga, 3, 255, true, 0xB800, false, 255},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starts a new machine for each case, so nothing carries over from the one before.
    StartPc({c.Adapter, c.Mode, c.FontRowsAnswer});
    EXPECT_EQ(HasEgaOrBetter(), c.EgaOrBetter);
    EXPECT_EQ(VideoSegment, c.Segment);
    EXPECT_EQ(SnowCheck, c.Snow);
    EXPECT_EQ(ScreenRows, c.Rows);
    EXPECT_EQ(ShadowAttribute, 8);
  }
}

// The background is shifted up four bits and the two are joined by OR, not added: 20 on 1 is 0x14
// | 0x10 = 0x14, where a sum would give 0x24. A background of 16 shifts to 0x100, which leaves 0
// in a byte.
TEST(ComposeAttribute, BitsAsGiven) {
  struct {
    uint8_t Fg, Bg, Expected;
  } const cases[] = {
      {15, 1, 0x1F}, {7, 0, 0x07}, {0, 3, 0x30},
      {15, 9, 0x9F},   // bright background sets the blink bit
      {143, 0, 0x8F},  // blink through the foreground
      {0, 16, 0x00},   // background bits above the fourth are lost
      {20, 1, 0x14},   // a foreground above 15 spills into the background
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComposeAttribute(c.Fg, c.Bg), c.Expected) << int(c.Fg) << "," << int(c.Bg);
}

// A count above 80 is not cut to 80 but falls back to a single character, so 81 gives length 1.
TEST(RepeatChar, CountsUpToEightyElseOne) {
  struct {
    uint8_t Count;
    int Length;
  } const cases[] = {{0, 0}, {1, 1}, {79, 79}, {80, 80}, {81, 1}, {255, 1}};
  for (const auto& c : cases) {
    Text<80> t = RepeatChar(c.Count, '\xC4');
    // An assertion, because the loop below relies on this length.
    ASSERT_EQ(t.Length, c.Length) << int(c.Count);
    for (int i = 0; i < t.Length; ++i) EXPECT_EQ(t.Chars[i], '\xC4');
  }
}

// A dotted VGA screen with the write count at zero, so that both stray writes and missing ones
// show.
class VideoText : public ::testing::Test {
 protected:
  void SetUp() override {
    StartPc();
    sim::FillScreen('.', 0x07);
    sim::ResetCellWrites();
  }
};

// The alphabet repeats every 26 letters, which does not divide 80, so a row wrapped at the wrong
// column shows the wrong letters.
Text<255> Letters(int n) {
  Text<255> t;
  for (int i = 0; i < n; ++i) t.Append(static_cast<char>('A' + i % 26));
  return t;
}

TEST_F(VideoText, HundredCharactersWrapIntoTheNextRow) {
  PutText(1, 3, 0x1E, Letters(100));
  EXPECT_EQ(sim::CellWrites(), 100u);
  for (int i = 0; i < 100; ++i) {
    // Cell 79 is column 80 of row 3, cell 80 is column 1 of row 4, and the last one, 99, is column
    // 20 of row 4.
    int column = 1 + i % 80, row = 3 + i / 80;
    EXPECT_EQ(sim::CharAt(column, row), 'A' + i % 26) << i;
    EXPECT_EQ(sim::AttrAt(column, row), 0x1E) << i;
  }
  // The first cell after the text keeps both its character and its attribute.
  EXPECT_EQ(sim::CharAt(21, 4), '.');
  EXPECT_EQ(sim::AttrAt(21, 4), 0x07);
  EXPECT_EQ(sim::TextAt(1, 2), std::string(80, '.'));
}

TEST_F(VideoText, WrapFromTheMiddleOfARow) {
  PutText(75, 1, 0x70, Text<20>("0123456789"));
  // Columns 75 to 80 take six characters, and the other four continue at the start of row 2.
  EXPECT_EQ(sim::TextAt(75, 1, 6), "012345");
  EXPECT_EQ(sim::TextAt(1, 2, 5), "6789.");
  EXPECT_EQ(sim::CharAt(74, 1), '.');
}

TEST_F(VideoText, EmptyTextWritesNothing) {
  std::string before = ScreenImage();
  PutText(10, 10, 0x4F, Text<10>());
  EXPECT_EQ(sim::CellWrites(), 0u);
  EXPECT_EQ(ScreenImage(), before);
}

TEST_F(VideoText, CellIsOneWordCharacterLowAttributeHigh) {
  // Appended one by one, because the zero character would end a string literal read as C text;
  // here it counts as a cell like the others.
  Text<10> t;
  t.Append('\x07');  // control characters are glyphs, not actions
  t.Append('\x0D');
  t.Append('\x00');
  t.Append('\xFF');
  PutText(3, 2, 0x9C, t);
  // Row 2 starts 160 bytes in and column 3 is two cells further, which makes 164.
  const uint16_t base = 160 + 2 * 2;
  EXPECT_EQ(sim::Cell(0xB800, base + 0), 0x9C07);
  EXPECT_EQ(sim::Cell(0xB800, base + 2), 0x9C0D);
  EXPECT_EQ(sim::Cell(0xB800, base + 4), 0x9C00);
  EXPECT_EQ(sim::Cell(0xB800, base + 6), 0x9CFF);
  EXPECT_EQ(sim::CellWrites(), 4u);
  EXPECT_EQ(sim::CursorColumn(), 1);  // the cursor stays where it was
  EXPECT_EQ(sim::CursorRow(), 1);
}

// Unlike PutText, which wraps, this one drops what exceeds 80 characters. The last one kept has
// index 79, and 79 % 26 = 1 makes it a 'B'.
TEST_F(VideoText, PutTextColoursKeepsTheFirstEighty) {
  PutTextColours(1, 5, 14, 1, Letters(100));
  EXPECT_EQ(sim::CellWrites(), 80u);
  EXPECT_EQ(sim::TextAt(1, 5, 3), "ABC");
  EXPECT_EQ(sim::CharAt(80, 5), 'A' + 79 % 26);
  EXPECT_EQ(sim::AttrAt(80, 5), 0x1E);
  EXPECT_EQ(sim::TextAt(1, 6), std::string(80, '.'));
}

TEST_F(VideoText, CellsOffTheScreenAreNotWritten) {
  // A stray position must not reach memory beyond the screen or wrap to its end.
  sim::SetCell(0xB800, 4000, 0x1234);
  // Column 0 of row 1 works out to offset -2, which is 0xFFFE in 16 bits. The marker at 4000 is
  // the first word after 25 rows of 160 bytes.
  sim::SetCell(0xB800, 0xFFFE, 0x5678);
  PutText(75, 25, 0x07, Letters(10));  // six cells fit on the last row
  PutText(1, 0, 0x07, Letters(3));     // row 0 is above the screen
  PutText(0, 1, 0x07, Letters(2));     // column 0 of row 1: only the second cell fits
  // Six cells from the first call, none from the second and one from the third.
  EXPECT_EQ(sim::CellWrites(), 7u);
  EXPECT_EQ(sim::TextAt(75, 25, 6), "ABCDEF");
  EXPECT_EQ(sim::Cell(0xB800, 4000), 0x1234);
  EXPECT_EQ(sim::Cell(0xB800, 0xFFFE), 0x5678);
  // The skipped cell still uses up its letter: 'A' is lost at column 0 and 'B' lands in column 1.
  EXPECT_EQ(sim::CharAt(1, 1), 'B');
}

TEST(VideoMono, TextGoesToTheMonochromeSegment) {
  StartPc({sim::Adapter::Monochrome, 7, 0});
  // A known cell in the colour segment, which has to survive a write meant for 0xB000.
  sim::SetCell(0xB800, 0, 0x0720);
  PutText(1, 1, 0x70, Text<4>("MONO"));
  // 'M' is 0x4D in the low byte, under the attribute 0x70.
  EXPECT_EQ(sim::Cell(0xB000, 0), 0x704D);
  EXPECT_EQ(sim::Cell(0xB800, 0), 0x0720);
}

}  // namespace
