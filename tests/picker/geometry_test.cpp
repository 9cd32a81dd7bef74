/*
 * Checks where the picker window lands for given settings and screen heights, and what start-up
 * leaves in the settings. Each geometry case goes through ComputeGeometry, which reads the shared
 * Picker settings and ScreenRows and writes into a PickerState, so the settings must be in place
 * before the call. The start-up tests bring the machine up by hand in the order video, keys,
 * picker.
 */
#include "picker_fixture.h"

namespace {

struct GeometryCase {
  const char* what;
  bool full;
  uint8_t leftColumn, topRow, rowsPerPage, headerBand;
  int screenRows;
  int left, right, top, listTop, bottom, pageRows;
};

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, PlacesTheWindow) {
  const GeometryCase& c = GetParam();
  StartMachine();
  ScreenRows = static_cast<uint8_t>(c.screenRows);
  Picker.LeftColumn = c.leftColumn;
  Picker.TopRow = c.topRow;
  Picker.RowsPerPage = c.rowsPerPage;
  Picker.HeaderBand = c.headerBand;
  PickerState s;
  ClearPickerState(s);
  s.FullForm = c.full;
  s.Columns = c.full ? 1 : Picker.BriefColumns;
  ComputeGeometry(s);
  EXPECT_EQ(s.WinLeft, c.left);
  EXPECT_EQ(s.WinRight, c.right);
  EXPECT_EQ(s.WinTop, c.top);
  EXPECT_EQ(s.ListTop, c.listTop);
  EXPECT_EQ(s.WinBottom, c.bottom);
  EXPECT_EQ(s.PageRows, c.pageRows);
}

// A full window spans 55 columns, a brief one 72. A left column too far right is pulled back: 40 +
// 54 passes 80, so the window starts at 26. The bottom lies pageRows + 1 below listTop; 23 rows on
// a 25-row screen would end at 5 + 24 = 29, so the window moves up to row 1. A band puts four rows
// between top and listTop: TopRow 18 keeps it after the move up, TopRow 20 loses it.
const GeometryCase kCases[] = {
    {"DefaultsFull", true, 0, 0, 0, 0, 25, 13, 67, 5, 5, 14, 8},
    {"DefaultsBrief", false, 0, 0, 0, 0, 25, 4, 75, 5, 5, 14, 8},
    {"LeftColumn20", true, 20, 0, 0, 0, 25, 20, 74, 5, 5, 14, 8},
    {"LeftColumn40PulledBack", true, 40, 0, 0, 0, 25, 26, 80, 5, 5, 14, 8},
    {"LeftColumn81Centred", true, 81, 0, 0, 0, 25, 13, 67, 5, 5, 14, 8},
    {"LeftColumn20BriefPulledBack", false, 20, 0, 0, 0, 25, 9, 80, 5, 5, 14, 8},
    {"RowsPerPage0", true, 0, 0, 0, 0, 25, 13, 67, 5, 5, 14, 8},
    {"RowsPerPage24", true, 0, 0, 24, 0, 25, 13, 67, 5, 5, 14, 8},
    {"RowsPerPage23PushedUp", true, 0, 0, 23, 0, 25, 13, 67, 1, 1, 25, 23},
    {"RowsPerPage23On50Rows", true, 0, 0, 23, 0, 50, 13, 67, 5, 5, 29, 23},
    {"TopRow24Ignored", true, 0, 24, 0, 0, 25, 13, 67, 5, 5, 14, 8},
    {"TopRow255Ignored", true, 0, 255, 0, 0, 25, 13, 67, 5, 5, 14, 8},
    {"LeftColumn255Centred", false, 255, 0, 0, 0, 25, 4, 75, 5, 5, 14, 8},
    {"TenRowsPushedUpToTheTop", true, 0, 0, 0, 0, 10, 13, 67, 1, 1, 10, 8},
    {"TopRow23PushedUp", true, 0, 23, 0, 0, 25, 13, 67, 16, 16, 25, 8},
    {"BandTopRow1", true, 0, 1, 0, 1, 25, 13, 67, 1, 5, 14, 8},
    {"BandTopRow20Dropped", true, 0, 20, 0, 1, 25, 13, 67, 16, 16, 25, 8},
    {"BandDefaultTop", false, 0, 0, 0, 1, 25, 4, 75, 5, 9, 18, 8},
    {"BandPushedUpKeepsBand", true, 0, 18, 0, 1, 25, 13, 67, 12, 16, 25, 8},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Picker, Geometry, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(PickerDefaults, ColoursFollowTheScreenType) {
  struct Expect {
    sim::Adapter adapter;
    int frameFg, frameBg, titleFg, listBg, fileFg, dirFg, highlightFg, highlightBg;
  };
  const Expect cases[] = {
      {sim::Adapter::Vga, 7, 1, 14, 0, 15, 14, 0, 3},
      {sim::Adapter::Monochrome, 15, 0, 15, 0, 15, 7, 0, 7},
  };
  for (const Expect& e : cases) {
    sim::Reset();
    // The adapter is chosen after the reset and before StartVideo, so that the colours set by
    // StartPicker can follow it.
    sim::SetAdapter(e.adapter);
    StartVideo();
    StartKeys();
    StartPicker();
    SCOPED_TRACE(VideoSegment);
    EXPECT_EQ(Picker.FrameFg, e.frameFg);
    EXPECT_EQ(Picker.FrameBg, e.frameBg);
    EXPECT_EQ(Picker.TitleFg, e.titleFg);
    EXPECT_EQ(Picker.ListBg, e.listBg);
    EXPECT_EQ(Picker.FileFg, e.fileFg);
    EXPECT_EQ(Picker.DirFg, e.dirFg);
    EXPECT_EQ(Picker.HighlightFg, e.highlightFg);
    EXPECT_EQ(Picker.HighlightBg, e.highlightBg);
    // Behaviour settings do not depend on the screen.
    const int behaviour[][2] = {
        {Picker.LeftColumn, 0},    {Picker.TopRow, 0},       {Picker.RowsPerPage, 0},
        {Picker.AttrMask, 0x31},   {Picker.FrameStyle, 1},   {Picker.AllowEscape, 1},
        {Picker.StartFull, 1},     {Picker.BriefColumns, 5}, {Picker.HeaderBand, 0},
        {Picker.RestoreScreen, 1}, {Picker.AllowFormToggle, 1}, {Picker.ListOrder, 1},
        {Picker.ShowDirs, 1},      {Picker.PickDirs, 0},
    };
    for (size_t i = 0; i < sizeof behaviour / sizeof behaviour[0]; ++i)
      EXPECT_EQ(behaviour[i][0], behaviour[i][1]) << "setting " << i;
  }
}

TEST(PickerDefaults, StartUpWidensTheSidewaysMouseThreshold) {
  sim::Reset();
  sim::SetMouseInstalled(true);
  StartVideo();
  StartKeys();
  // Asserted before StartPicker to show that the 3 below is its doing; the row threshold stays at
  // 1.
  ASSERT_EQ(MouseColumnThreshold, 1);
  StartPicker();
  EXPECT_EQ(MouseColumnThreshold, 3);
  EXPECT_EQ(MouseRowThreshold, 1);
}

}  // namespace
