// Blank regions, frames and horizontal lines.
#include <gtest/gtest.h>

#include <string>

#include "tests/screen/machine_setup.h"

namespace {

// Puts every test on a VGA in mode 3 filled with grey dots, so a cell that was drawn differs from
// one left alone in its character, its attribute or both.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first, since it resets the sim and would wipe a fill made earlier.
    StartPc();
    sim::FillScreen('.', 0x07);
    // Counting starts after the fill, so CellWrites holds only what the test itself draws.
    sim::ResetCellWrites();
  }
};

// The rectangle holds the character and attribute; everything else is still the fill.
void ExpectOnlyRectangle(int left, int top, int right, int bottom, uint8_t ch, uint8_t attr) {
  // Visits all 2000 cells. The assertions stop at the first wrong cell instead of listing
  // hundreds, but they leave only this helper, and the calling test goes on.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      // Columns and rows count from 1 and both edges belong to the rectangle.
      bool inside = column >= left && column <= right && row >= top && row <= bottom;
      ASSERT_EQ(sim::CharAt(column, row), inside ? ch : '.') << column << "," << row;
      ASSERT_EQ(sim::AttrAt(column, row), inside ? attr : 0x07) << column << "," << row;
    }
}

TEST_F(Drawing, BlankRegionFillsTheRectangle) {
  BlankRegion(5, 3, 12, 6, 15, 1);
  // Foreground 15 on background 1 gives 1 * 16 + 15 = 0x1F.
  ExpectOnlyRectangle(5, 3, 12, 6, ' ', 0x1F);
  // Columns 5 to 12 are 8 cells and rows 3 to 6 are 4, so 32 writes mean that no cell was written
  // twice.
  EXPECT_EQ(sim::CellWrites(), 8u * 4u);
}

TEST_F(Drawing, BlankRegionTakesARightBeyondEightyAsEighty) {
  // Without the limit, the 20 cells past column 80 could run on into the start of the next row.
  BlankRegion(70, 2, 100, 3, 0, 7);
  ExpectOnlyRectangle(70, 2, 80, 3, ' ', 0x70);
}

TEST_F(Drawing, BlankRegionWithNothingToDo) {
  struct {
    int16_t Left, Top, Right, Bottom;
  } const cases[] = {
      {5, 6, 12, 5},  // top below bottom
      {13, 2, 12, 9},  // left one beyond right: empty rows
  };
  for (const auto& c : cases) {
    BlankRegion(c.Left, c.Top, c.Right, c.Bottom, 15, 1);
    // The count is not reset between the cases, so it has to stay 0 through both.
    EXPECT_EQ(sim::CellWrites(), 0u) << c.Left << "," << c.Top;
  }
}

struct FrameStyle {
  // Wider than a byte for the sake of 0x12B: a style outside 0 to 4 serves as the character
  // itself, and only its low byte 0x2B, a '+', is expected on the screen.
  int16_t Style;
  uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

TEST_F(Drawing, DrawFrameInEveryStyle) {
  const FrameStyle styles[] = {
      {0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},   {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
      {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},   {3, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
      {4, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},   {219, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
      {5, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05},   {0x12B, '+', '+', '+', '+', '+', '+'},
  };
  const int left = 10, top = 4, right = 20, bottom = 9;
  for (const FrameStyle& s : styles) {
    SCOPED_TRACE(s.Style);
    // Filled again for each style, so that the frame before cannot pass for this one.
    sim::FillScreen('.', 0x07);
    sim::ResetCellWrites();
    DrawFrame(left, top, right, bottom, 14, 4, s.Style);
    // Two full rows of 11 cells and two sides of 4 rows between them make 30, with each corner
    // written once.
    EXPECT_EQ(sim::CellWrites(), 2u * 11u + 2u * 4u);
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        bool onTop = row == top, onBottom = row == bottom;
        bool onLeft = column == left, onRight = column == right;
        bool within = column >= left && column <= right && row >= top && row <= bottom;
        // Stays a dot both outside the frame and inside it, as a frame must not touch its
        // interior.
        int expected = '.';
        // The top and bottom rows are decided before the sides, so the corners never count as
        // vertical pieces.
        if (within && (onTop || onBottom)) {
          if (onLeft) expected = onTop ? s.TopLeft : s.BottomLeft;
          else if (onRight) expected = onTop ? s.TopRight : s.BottomRight;
          else expected = s.Horizontal;
        } else if (within && (onLeft || onRight)) {
          expected = s.Vertical;
        }
        ASSERT_EQ(sim::CharAt(column, row), expected) << column << "," << row;
        // A dot can stand for "not drawn" because no style in the table draws one. 14 on 4 gives
        // 0x4E.
        ASSERT_EQ(sim::AttrAt(column, row), expected == '.' ? 0x07 : 0x4E) << column << "," << row;
      }
  }
}

TEST_F(Drawing, FrameOfTwoRowsHasNoSides) {
  DrawFrame(3, 7, 8, 8, 15, 0, 2);
  EXPECT_EQ(sim::TextAt(3, 7, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(sim::TextAt(3, 8, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(sim::TextAt(1, 6), std::string(80, '.'));
  EXPECT_EQ(sim::TextAt(1, 9), std::string(80, '.'));
  // Two rows of 6 cells; a side piece drawn between rows 7 and 8 would raise the count.
  EXPECT_EQ(sim::CellWrites(), 12u);
}

TEST_F(Drawing, FrameOfTwoColumnsHasCornersOnly) {
  DrawFrame(30, 2, 31, 5, 15, 0, 1);
  // Reading starts one column to the left and takes four cells, so a spill on either side of
  // columns 30 and 31 shows up.
  EXPECT_EQ(sim::TextAt(29, 2, 4), ".\xDA\xBF.");
  EXPECT_EQ(sim::TextAt(29, 3, 4), ".\xB3\xB3.");
  EXPECT_EQ(sim::TextAt(29, 4, 4), ".\xB3\xB3.");
  EXPECT_EQ(sim::TextAt(29, 5, 4), ".\xC0\xD9.");
  EXPECT_EQ(sim::CellWrites(), 8u);
}

TEST_F(Drawing, FrameLeavesItsInsideAlone) {
  // A character and attribute unlike the usual fill, so that blanking or recolouring the inside
  // would be noticed.
  sim::FillScreen('x', 0x35);
  DrawFrame(2, 2, 6, 6, 7, 0, 1);
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(sim::TextAt(3, row, 3), "xxx");
  EXPECT_EQ(sim::AttrAt(4, 4), 0x35);
}

TEST_F(Drawing, HorizontalLineStyles) {
  struct {
    uint8_t Style, Char;
  } const cases[] = {{0, ' '},  {1, 0xC4}, {2, 0xCD}, {3, 0xC4},  {4, 0xCD},   {5, 0x05},
                     {6, 0xC4}, {7, 0xCD}, {8, 0xC4}, {9, 0xCD}, {10, 0x0A}, {219, 0xDB}};
  // Styles 1 to 4 give the horizontal piece of the frame with that number. 6 to 9 alternate
  // between the same two pieces, while 5 and the values from 10 up stand for themselves.
  for (const auto& c : cases) {
    // Cast because a uint8_t would be traced as a character.
    SCOPED_TRACE(int(c.Style));
    sim::FillScreen('.', 0x07);
    DrawHorizontalLine(5, 10, 12, 15, 1, c.Style);
    ExpectOnlyRectangle(5, 12, 10, 12, c.Char, 0x1F);
  }
}

TEST_F(Drawing, HorizontalLineColumnsInEitherOrder) {
  const struct {
    uint8_t From, To;
    int First, Last;
  } cases[] = {{10, 5, 5, 10}, {5, 10, 5, 10}, {7, 7, 7, 7}, {80, 1, 1, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + "->" + std::to_string(c.To));
    sim::FillScreen('.', 0x07);
    sim::ResetCellWrites();
    DrawHorizontalLine(c.From, c.To, 3, 0, 7, 1);
    ExpectOnlyRectangle(c.First, 3, c.Last, 3, 0xC4, 0x70);
    // Swapped ends must not change the work: 80 to 1 takes 80 writes, and 7 to 7 takes one.
    EXPECT_EQ(sim::CellWrites(), static_cast<uint64_t>(c.Last - c.First + 1));
  }
}

}  // namespace
