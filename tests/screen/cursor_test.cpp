// The hardware cursor and whole-screen copies.
#include <gtest/gtest.h>

#include <vector>

#include "screen/cursor.h"
#include "tests/screen/machine_setup.h"

namespace {

class Cursor : public ::testing::Test {
 protected:
  void SetUp() override { StartPc(); }
  struct Reported {
    uint8_t Column = 0, Row = 0, Start = 0, End = 0;
  };
  Reported Query() {
    Reported r;
    QueryCursor(r.Column, r.Row, r.Start, r.End);
    return r;
  }
};

TEST_F(Cursor, HiddenCursorReadsZeroZeroAndHidesAgain) {
  HideCursor();
  // Bit 5 of the start line, 0x20, switches the cursor off.
  EXPECT_EQ(sim::CursorStart(), 0x20);
  EXPECT_EQ(sim::CursorEnd(), 0x00);
  Reported r = Query();
  EXPECT_EQ(r.Start, 0);
  EXPECT_EQ(r.End, 0);
  // Makes the cursor visible in between, so the checks below can pass only if SetCursorShape hides
  // it itself.
  sim::SetCursorShapeRaw(6, 7);
  SetCursorShape(r.Start, r.End);  // given back, (0, 0) still means hidden
  EXPECT_EQ(sim::CursorStart(), 0x20);
  EXPECT_EQ(sim::CursorEnd(), 0x00);
}

TEST_F(Cursor, ShapeReportedWithoutTheOffAndHighBits) {
  // Only the low four bits of each value are reported: 0xDF gives 15 and 0xF3 gives 3.
  struct {
    uint8_t Ch, Cl, Start, End;
  } const cases[] = {{0x26, 0x07, 6, 7}, {0x06, 0x07, 6, 7}, {0x20, 0x00, 0, 0},
                     {0x0B, 0x0C, 11, 12}, {0xDF, 0xF3, 15, 3}};
  for (const auto& c : cases) {
    sim::SetCursorShapeRaw(c.Ch, c.Cl);
    Reported r = Query();
    EXPECT_EQ(r.Start, c.Start) << std::hex << int(c.Ch);
    EXPECT_EQ(r.End, c.End) << std::hex << int(c.Cl);
  }
}

TEST_F(Cursor, SwitchedOffCursorComesBackVisible) {
  sim::SetCursorShapeRaw(0x26, 0x07);
  Reported r = Query();
  SetCursorShape(r.Start, r.End);
  EXPECT_EQ(sim::CursorStart(), 0x06);  // bit 5 clear: shown
  EXPECT_EQ(sim::CursorEnd(), 0x07);
}

TEST_F(Cursor, PlaceAndQueryPositions) {
  struct {
    uint8_t Column, Row;
  } const cases[] = {{1, 1}, {80, 25}, {17, 9}, {80, 1}, {1, 25}};
  for (const auto& c : cases) {
    PlaceCursor(c.Column, c.Row);
    EXPECT_EQ(sim::CursorColumn(), c.Column);  // DL = column - 1, DH = row - 1
    EXPECT_EQ(sim::CursorRow(), c.Row);
    Reported r = Query();
    EXPECT_EQ(r.Column, c.Column);
    EXPECT_EQ(r.Row, c.Row);
  }
}

TEST_F(Cursor, SavedCursorPutBack) {
  sim::SetCursor(33, 12);
  sim::SetCursorShapeRaw(11, 12);
  // Must come before the cursor is moved and hidden, as Query reports what is there at the moment.
  Reported saved = Query();
  PlaceCursor(1, 1);
  HideCursor();
  PlaceCursor(saved.Column, saved.Row);
  SetCursorShape(saved.Start, saved.End);
  EXPECT_EQ(sim::CursorColumn(), 33);
  EXPECT_EQ(sim::CursorRow(), 12);
  EXPECT_EQ(sim::CursorStart(), 11);
  EXPECT_EQ(sim::CursorEnd(), 12);
}

// Each cell gets its own value, as 7 times the index stays below 65536 for the counts used, so a
// shifted or doubled copy shows. A cell is two bytes, character and attribute, hence the offset 2
// * i.
void FillPattern(uint16_t cells) {
  for (uint16_t i = 0; i < cells; ++i)
    sim::SetCell(0xB800, static_cast<uint16_t>(2 * i), static_cast<uint16_t>(i * 7 + 0x0100));
}

TEST(ScreenCopy, WholeScreenOfFiftyRows) {
  for (bool cga : {false, true}) {
    SCOPED_TRACE(cga ? "CGA" : "VGA");
    StartPc({cga ? sim::Adapter::Cga : sim::Adapter::Vga, 3, 49});
    const uint16_t cells = static_cast<uint16_t>(ScreenRows * 80);
    // The CGA stays at 25 rows, 2000 cells; the VGA has 50 rows, 4000 cells.
    ASSERT_EQ(cells, cga ? 2000 : 4000);
    FillPattern(4001);
    // One place more than the largest screen needs. The cell after the copied range must keep
    // 0xBEEF, which shows that the copy stops in time.
    std::vector<uint16_t> buffer(4001, 0xBEEF);
    CopyFromScreen(VideoSegment, 0, buffer.data(), cells);
    for (uint16_t i = 0; i < cells; ++i)
      ASSERT_EQ(buffer[i], static_cast<uint16_t>(i * 7 + 0x0100)) << i;
    EXPECT_EQ(buffer[cells], 0xBEEF);

    sim::FillScreen(' ', 0x07);
    sim::SetCell(0xB800, static_cast<uint16_t>(2 * cells), 0xCAFE);
    // Reset after the fill and the guard cell, so that only the copy's own writes are counted; a
    // count equal to cells rules out writing a cell twice.
    sim::ResetCellWrites();
    CopyToScreen(buffer.data(), VideoSegment, 0, cells);
    EXPECT_EQ(sim::CellWrites(), cells);
    for (uint16_t i = 0; i < cells; ++i)
      ASSERT_EQ(sim::Cell(0xB800, static_cast<uint16_t>(2 * i)), buffer[i]) << i;
    EXPECT_EQ(sim::Cell(0xB800, static_cast<uint16_t>(2 * cells)), 0xCAFE);
  }
}

TEST(ScreenCopy, CountZeroCopiesNothing) {
  for (bool cga : {false, true}) {
    StartPc({cga ? sim::Adapter::Cga : sim::Adapter::Vga, 3, 0});
    FillPattern(10);
    uint16_t buffer[2] = {0xBEEF, 0xBEEF};
    // Switched on after the pattern is laid, so the log holds only what the two copies touch. With
    // a count of zero that must be nothing, not even a read.
    sim::RecordAccessLog(true);
    CopyFromScreen(VideoSegment, 0, buffer, 0);
    CopyToScreen(buffer, VideoSegment, 0, 0);
    EXPECT_TRUE(sim::AccessLog().empty());
    sim::RecordAccessLog(false);
    EXPECT_EQ(buffer[0], 0xBEEF);
    EXPECT_EQ(sim::Cell(0xB800, 0), 0x0100);
  }
}

TEST(ScreenCopy, MonochromeSegment) {
  StartPc({sim::Adapter::Monochrome, 7, 0});
  sim::SetCell(0xB000, 0, 0x0741);
  // Offset 3998 is 2 * 1999, the last of the 2000 cells.
  sim::SetCell(0xB000, 3998, 0x0742);
  std::vector<uint16_t> buffer(2000);
  CopyFromScreen(VideoSegment, 0, buffer.data(), 2000);
  EXPECT_EQ(buffer.front(), 0x0741);
  EXPECT_EQ(buffer.back(), 0x0742);
}

}  // namespace
