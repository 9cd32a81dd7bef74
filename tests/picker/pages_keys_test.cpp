/*
 * Drives the picker's list through page moves, form switches and drawing, and checks the result in
 * the state and on the simulated screen. Typically Open fills and shows a list, Place sets the
 * first and the current entry, HandlePickerKey gets the codes and ExpectPage compares the page;
 * entries count from 1. The code under test shares RunningCall, the Picker settings and the
 * screen. A test that builds its state by hand therefore sets RunningCall before it scans or
 * draws, and computes the geometry before it draws the window.
 */
#include <string>
#include <vector>

#include "picker/key_loop.h"
#include "picker_fixture.h"

namespace {

using Keys = std::vector<uint8_t>;

// The name in what must be unique and fit for a gtest name. The starting page must be one the
// picker can show: in brief form first is the start of a row, such as 1, 6 or 11.
struct KeyCase {
  const char* what;
  int entries;
  bool full;
  int first, current;  // the page before the keys
  Keys keys;
  int wantFirst, wantLast, wantCurrent;
};

// ListFixture already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class PageKeys : public ListFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PageKeys, MoveThePageAndTheHighlight) {
  const KeyCase& c = GetParam();
  Open(c.entries, c.full);
  ASSERT_EQ(state.EntryCount, c.entries);
  Place(c.first, c.current);
  // Each code acts on the page left by the one before. False is expected for keys that move
  // nothing and for unbound codes as well.
  for (uint8_t key : c.keys) EXPECT_FALSE(HandlePickerKey(key)) << static_cast<int>(key);
  ExpectPage(c.wantFirst, c.wantLast, c.wantCurrent);
}

using namespace code;
// A brief page holds 8 rows of 5, a full one 8 entries. Passing an edge scrolls by one row: Down
// from 38 reaches 43 and the page starts at 6, but from 39 it would need entry 44 and stays. PgDn
// adds a page to the current entry and anchors the last page to the end of the list: with 50
// entries, 7 becomes 47 on page 11 to 50, and a second PgDn stops at 50. Home and End stay within
// the row in brief form but show the first or last page in full form.
const KeyCase kKeyCases[] = {
    // brief form, 43 entries (page of 40)
    {"B43DownScrollsOneRow", 43, false, 1, 38, {Down}, 6, 43, 43},
    {"B43DownWithoutARowBelow", 43, false, 1, 39, {Down}, 1, 40, 39},
    {"B43RightScrollsOneRow", 43, false, 1, 40, {Right}, 6, 43, 41},
    {"B43RightToTheNextRow", 43, false, 1, 35, {Right}, 1, 40, 36},
    {"B43EndInThePartialRow", 43, false, 6, 42, {End}, 6, 43, 43},
    {"B43MouseRightStopsAtTheLast", 43, false, 6, 42, {MouseRight, MouseRight}, 6, 43, 43},
    {"B43HomeInThePartialRow", 43, false, 6, 42, {Home}, 6, 43, 41},
    {"B43MouseLeftWithinTheRow", 43, false, 6, 42, {MouseLeft, MouseLeft}, 6, 43, 41},
    {"B43UpScrollsBack", 43, false, 6, 8, {Up}, 1, 40, 3},
    {"B43LeftScrollsBack", 43, false, 6, 6, {Left}, 1, 40, 5},
    {"B43MouseDownAndUp", 43, false, 1, 2, {MouseDown, MouseDown, MouseUp}, 1, 40, 7},
    {"B43EndOfARow", 43, false, 1, 7, {End}, 1, 40, 10},
    {"B43HomeOfARow", 43, false, 1, 9, {Home}, 1, 40, 6},
    {"B43HomeInTheFirstColumn", 43, false, 1, 6, {Home}, 1, 40, 6},
    {"B43EndInTheLastColumn", 43, false, 1, 10, {End}, 1, 40, 10},
    {"B43UpOnTheFirstRow", 43, false, 1, 4, {Up, MouseUp}, 1, 40, 4},
    {"B43PageUpOnTheFirstPage", 43, false, 1, 5, {PgUp}, 1, 40, 1},
    {"B43CtrlEndAnchorsToTheEnd", 43, false, 1, 3, {CtrlEnd}, 6, 43, 43},
    {"B43PageDownAnchorsAPartialRow", 43, false, 1, 12, {PgDn}, 6, 43, 43},
    // brief form, 50 entries
    {"B50PageDownAnchorsToTheEnd", 50, false, 1, 7, {PgDn}, 11, 50, 47},
    {"B50SecondPageDownToTheLast", 50, false, 1, 7, {PgDn, PgDn}, 11, 50, 50},
    {"B50PageDownAtTheLast", 50, false, 11, 50, {PgDn}, 11, 50, 50},
    {"B50PageUpBackToTheStart", 50, false, 11, 12, {PgUp}, 1, 40, 1},
    {"B50PageUpKeepsTheCell", 50, false, 11, 47, {PgUp}, 1, 40, 7},
    {"B50CtrlEnd", 50, false, 1, 3, {CtrlEnd}, 11, 50, 50},
    {"B50CtrlHome", 50, false, 11, 30, {CtrlHome}, 1, 40, 1},
    {"B50CtrlHomeOnTheFirstPage", 50, false, 1, 30, {CtrlHome}, 1, 40, 1},
    {"B50EndOfTheLastRow", 50, false, 11, 46, {End}, 11, 50, 50},
    // full form, 43 entries (page of 8)
    {"F43PageDown", 43, true, 1, 3, {PgDn}, 9, 16, 11},
    {"F43PageDownAnchored", 43, true, 33, 37, {PgDn}, 36, 43, 43},
    {"F43PageDownOnTheLastPage", 43, true, 36, 40, {PgDn}, 36, 43, 43},
    {"F43PageDownAtTheLast", 43, true, 36, 43, {PgDn}, 36, 43, 43},
    {"F43PageUpAtTheFirst", 43, true, 1, 1, {PgUp}, 1, 8, 1},
    {"F43PageUpOnTheFirstPage", 43, true, 1, 5, {PgUp}, 1, 8, 1},
    {"F43PageUp", 43, true, 36, 40, {PgUp}, 28, 35, 32},
    {"F43EndShowsTheLastPage", 43, true, 1, 3, {End}, 36, 43, 43},
    {"F43EndOnTheLastPage", 43, true, 36, 38, {End}, 36, 43, 43},
    {"F43HomeShowsTheFirstPage", 43, true, 36, 38, {Home}, 1, 8, 1},
    {"F43HomeOnTheFirstPage", 43, true, 1, 6, {Home}, 1, 8, 1},
    {"F43CtrlEnd", 43, true, 1, 1, {CtrlEnd}, 36, 43, 43},
    {"F43CtrlEndOnTheLastPage", 43, true, 36, 37, {CtrlEnd}, 36, 43, 43},
    {"F43CtrlHome", 43, true, 20, 22, {CtrlHome}, 1, 8, 1},
    {"F43SidewaysMouseDoesNothing", 43, true, 1, 3, {MouseLeft, MouseRight}, 1, 8, 3},
    {"F43RightAndLeftAcrossPages", 43, true, 1, 8, {Right, Right, Left, Left, Left}, 3, 10, 7},
    // full form, 20 entries
    {"F20ShowLastPage", 20, true, 1, 1, {End}, 13, 20, 20},
    {"F20DownScrollsOneRow", 20, true, 1, 8, {Down}, 2, 9, 9},
    {"F20UpScrollsOneRow", 20, true, 5, 5, {Up}, 4, 11, 4},
    {"F20DownAtTheLast", 20, true, 13, 20, {Down, MouseDown, Right}, 13, 20, 20},
    // 3 entries
    {"F3EndAndDown", 3, true, 1, 1, {End, Down}, 1, 3, 3},
    {"F3PageDownOnTheOnlyPage", 3, true, 1, 2, {PgDn}, 1, 3, 3},
    {"F3PageUp", 3, true, 1, 3, {PgUp}, 1, 3, 1},
    {"B3RightRightDown", 3, false, 1, 1, {Right, Right, Down, Right}, 1, 3, 3},
    {"B3EndHome", 3, false, 1, 2, {End, Home}, 1, 3, 1},
    {"B3PageDown", 3, false, 1, 1, {PgDn}, 1, 3, 3},
    // 1 entry: nothing moves off it
    {"F1EveryMove", 1, true, 1, 1,
     {Down, Up, Left, Right, PgUp, PgDn, Home, End, CtrlHome, CtrlEnd, MouseUp, MouseDown,
      MouseLeft, MouseRight},
     1, 1, 1},
    {"B1EveryMove", 1, false, 1, 1,
     {Down, Up, Left, Right, PgUp, PgDn, Home, End, CtrlHome, CtrlEnd, MouseUp, MouseDown,
      MouseLeft, MouseRight},
     1, 1, 1},
    // unbound codes and letters
    {"F43UnboundCodes", 43, true, 1, 2, {'a', 'Q', 187, 9, 8, 0, 255}, 1, 8, 2},
};

INSTANTIATE_TEST_SUITE_P(Picker, PageKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.what); });

class Pages : public ListFixture {};

TEST_F(Pages, FirstPageOfEachSize) {
  struct Case {
    int entries;
    bool full;
    int last;
  };
  // The last entry shown is the smaller of the list length and the page size: 43 entries stop at 8
  // or 40, 3 entries at 3.
  const Case cases[] = {{43, true, 8}, {43, false, 40}, {50, false, 40}, {20, true, 8},
                        {3, true, 3},  {3, false, 3},   {1, true, 1},    {1, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << (c.full ? " full" : " brief"));
    StartMachine();
    Open(c.entries, c.full);
    ExpectPage(1, c.last, 1);
    RestoreScreenState();
  }
}

TEST_F(Pages, CellsOfTheFullForm) {
  Open(3, true);
  // Window columns 13 to 67; entries from column 14, rows 6 to 8; rows 9 to 13 blank.
  EXPECT_EQ(sim::TextAt(14, 6, 53),
            " F001.DAT         101    Jan 01,2001    12:00a     A ");
  // The highlight covers all 53 interior columns: the 51 of the line and a blank on each side.
  for (int x = 14; x <= 66; ++x) EXPECT_EQ(sim::AttrAt(x, 6), kHighlightAttr) << x;
  for (int x = 14; x <= 66; ++x) EXPECT_EQ(sim::AttrAt(x, 7), kFileAttr) << x;
  EXPECT_EQ(sim::TextAt(15, 8, 8), "F003.DAT");
  for (int y = 9; y <= 13; ++y) EXPECT_EQ(sim::TextAt(14, y, 53), std::string(53, ' ')) << y;
  // The frame and the path line in the top border.
  EXPECT_EQ(sim::CharAt(13, 5), 0xDA);
  EXPECT_EQ(sim::CharAt(67, 14), 0xD9);
  EXPECT_EQ(sim::TextAt(15, 5, 8), "C:\\*.DAT");
  EXPECT_EQ(sim::AttrAt(15, 5), kFrameAttr);
  EXPECT_EQ(sim::CharAt(23, 5), 0xC4);
}

TEST_F(Pages, CellsOfTheBriefForm) {
  Open(43, false);
  Place(1, 3);
  // Entry FirstShown + 7 sits on row H + 2 at column L + 29.
  EXPECT_EQ(EntryRow(8), 7);
  // Cells are 14 wide, starting at column L + 1. Entry 8 is the third cell of the second row, so
  // it starts at L + 1 + 2 * 14 = 33.
  EXPECT_EQ(EntryColumn(8), 4 + 29);
  EXPECT_EQ(sim::TextAt(33, 7, 14), " F008.DAT     ");
  // The highlight covers the 14 columns of its cell only.
  EXPECT_EQ(sim::AttrAt(32, 6), kFileAttr);
  for (int x = 33; x < 47; ++x) EXPECT_EQ(sim::AttrAt(x, 6), kHighlightAttr) << x;
  EXPECT_EQ(sim::AttrAt(47, 6), kFileAttr);
}

TEST_F(Pages, BriefLastRowBlankedBehindAPartialPage) {
  Open(43, false);
  // Down from 38 goes to 43 and the page becomes 6 to 43: seven full rows and a last row of three.
  Place(1, 38);
  EXPECT_FALSE(HandlePickerKey(code::Down));
  // Row 13 holds 41 to 43, then two blank cells where 36 to 40 had been.
  EXPECT_EQ(sim::TextAt(5, 13, 70),
            " F041.DAT      F042.DAT      F043.DAT     " + std::string(28, ' '));
}

TEST_F(Pages, DirectoriesInTheirColourUntilHighlighted) {
  sim::AddFolder("C:\\SUB");
  sim::AddFolder("C:\\SUB\\OLD");
  sim::AddFile("C:\\SUB\\94A.DAT", "x");
  ClearPickerState(state);
  // LoadDirectory takes no argument and finds the list to fill through RunningCall, so this has to
  // be set first.
  RunningCall = &state;
  state.DirPath = "C:\\SUB\\";
  state.FileMask = "*.DAT";
  SaveScreenState();
  ComputeGeometry(state);
  LoadDirectory();
  ASSERT_EQ(state.EntryCount, 3);
  EXPECT_EQ(sim::TextAt(14, 6, 21), " ..             <DIR>");
  EXPECT_EQ(sim::AttrAt(15, 6), kHighlightAttr);
  EXPECT_EQ(sim::AttrAt(15, 7), kDirAttr);
  EXPECT_EQ(sim::AttrAt(15, 8), kFileAttr);
  HandlePickerKey(code::Down);
  // An entry that loses the highlight gets back the colour of its own kind, here that of
  // directories.
  EXPECT_EQ(sim::AttrAt(15, 6), kDirAttr);
  EXPECT_EQ(sim::AttrAt(15, 7), kHighlightAttr);
}

TEST_F(Pages, ACellIsOnlyAsWideAsItsText) {
  // A month outside 1 to 12 shows no month text: the full line is 47 characters, and
  // the last four interior columns of its row are left as they were.
  const uint16_t noMonth = static_cast<uint16_t>(((1995 - 1980) << 9) | (13 << 5) | 4);
  sim::AddListedFile("C:\\F001.DAT", 101, 0x20, noMonth, sim::DosTime(8, 15, 0));
  sim::AddListedFile("C:\\F002.DAT", 102);
  ClearPickerState(state);
  RunningCall = &state;
  state.DirPath = "C:\\";
  state.FileMask = "*.DAT";
  SaveScreenState();
  ComputeGeometry(state);
  // Drawn before the marks are placed, because drawing the window fills the list area and would
  // wipe them. The short line takes 47 characters and a blank on each side, 49 cells in columns 14
  // to 62, so the marks in columns 63 to 66 must survive in its row. The full-length entry in the
  // next row covers them.
  DrawPickerWindow();
  // Marks in the last four columns of the first two list rows, to see what is written.
  for (int y = 6; y <= 7; ++y)
    for (int x = 63; x <= 66; ++x)
      sim::SetCell(VideoSegment, static_cast<uint16_t>(((y - 1) * 80 + x - 1) * 2), 0x4E00 | '#');
  state.EntryCount = 0;
  ScanDirectory("*.DAT", 0x21);
  ShowFirstPage();
  EXPECT_EQ(sim::TextAt(14, 6, 53), " F001.DAT         101    04,1995     8:15a     A ####");
  for (int x = 14; x <= 62; ++x) EXPECT_EQ(sim::AttrAt(x, 6), kHighlightAttr) << x;
  for (int x = 63; x <= 66; ++x) EXPECT_EQ(sim::AttrAt(x, 6), 0x4E) << x;
  // The whole row of a full-length entry is its cell.
  EXPECT_EQ(sim::TextAt(62, 7, 5), "   A ");
  for (int x = 14; x <= 66; ++x) EXPECT_EQ(sim::AttrAt(x, 7), kFileAttr) << x;

  HandlePickerKey(code::Down);
  // Taking the highlight away repaints the same 49 cells, so the marks are still there.
  for (int x = 14; x <= 62; ++x) EXPECT_EQ(sim::AttrAt(x, 6), kFileAttr) << x;
  EXPECT_EQ(sim::TextAt(63, 6, 4), "####");
}

TEST_F(Pages, EntryLookupInBothOrders) {
  Open(5, true);
  EXPECT_EQ(EntryAt(0), EntryAt(1));
  EXPECT_EQ(EntryFileName(1), "F001.DAT");
  EXPECT_EQ(EntryFileName(5), "F005.DAT");
  // The order is applied at lookup: flipping the flag reverses the numbering without a new scan.
  // Number 0 means entry 1 in either order.
  state.ForwardOrder = false;
  EXPECT_EQ(EntryAt(0), EntryAt(1));
  EXPECT_EQ(EntryFileName(1), "F005.DAT");
  EXPECT_EQ(EntryFileName(5), "F001.DAT");
}

TEST_F(Pages, EntriesOffThePageAreNotDrawn) {
  Open(20, true);
  const std::vector<uint16_t> before = ScreenCells();
  sim::ResetCellWrites();
  // The page is 1 to 8, so 0 lies just before it, 9 just after and 20 well beyond. The 0 matters
  // because EntryAt(0) does find an entry, yet nothing may be drawn for it. The write counter also
  // catches a write that leaves a cell looking the same.
  for (uint16_t n : {0, 9, 20}) {
    DrawEntry(n);
    DrawCurrentEntry(n);
  }
  EXPECT_EQ(sim::CellWrites(), 0u);
  EXPECT_EQ(ScreenCells(), before);
}

TEST_F(Pages, HighlightMoveWritesTwoEntriesOnly) {
  struct Case {
    bool full;
    uint8_t key;
    uint64_t cells;
  };
  const Case cases[] = {{true, code::Down, 2 * 53},     {true, code::Up, 2 * 53},
                        {false, code::Right, 2 * 14},   {false, code::Down, 2 * 14},
                        {false, code::MouseRight, 2 * 14}, {false, code::Home, 2 * 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    StartMachine();
    Open(43, c.full);
    // From entry 2 every key in the table moves within the page, as brief Down to 7 or Home to 1,
    // so nothing scrolls. The expected count is the old cell plus the new one, 53 columns each in
    // full form and 14 in brief.
    Place(1, 2);
    sim::ResetCellWrites();
    HandlePickerKey(c.key);
    EXPECT_EQ(sim::CellWrites(), c.cells);
    RestoreScreenState();
  }
}

TEST_F(Pages, KeysThatDoNothingWriteNothing) {
  Open(43, false);
  Place(1, 39);
  // With these two settings off, Space must leave the form alone and Esc must leave Result at 0.
  // Down is idle because 39 + 5 passes 43.
  Picker.AllowFormToggle = 0;
  Picker.AllowEscape = 0;
  sim::ResetCellWrites();
  const uint8_t keys[] = {code::Down, 'x', 187, code::Space, code::Esc, code::RightButton};
  for (uint8_t key : keys) EXPECT_FALSE(HandlePickerKey(key)) << static_cast<int>(key);
  EXPECT_EQ(sim::CellWrites(), 0u);
  EXPECT_EQ(state.Result, 0);
  EXPECT_FALSE(state.FullForm);
  ExpectPage(1, 40, 39);

  // In the first column of a row, Home and the mouse to the left; in the last, End.
  Place(1, 36);
  // 36 is 7 * 5 + 1, the first cell of the eighth row; 35, used below, is the last cell of the
  // seventh.
  sim::ResetCellWrites();
  EXPECT_FALSE(HandlePickerKey(code::Home));
  EXPECT_FALSE(HandlePickerKey(code::MouseLeft));
  EXPECT_EQ(sim::CellWrites(), 0u);
  Place(1, 35);
  sim::ResetCellWrites();
  EXPECT_FALSE(HandlePickerKey(code::End));
  EXPECT_FALSE(HandlePickerKey(code::MouseRight));
  EXPECT_EQ(sim::CellWrites(), 0u);
  ExpectPage(1, 40, 35);
}

TEST_F(Pages, FormSwitchKeepsTheCurrentEntry) {
  Open(43, true);
  Place(35, 42);
  EXPECT_FALSE(HandlePickerKey(code::Space));
  EXPECT_FALSE(state.FullForm);
  EXPECT_EQ(state.Columns, 5);
  EXPECT_EQ(state.WinLeft, 4);
  EXPECT_EQ(state.WinRight, 75);
  // In brief form 42 belongs to the ninth row, and the last eight rows start at entry 6.
  ExpectPage(6, 43, 42);
  // 42 is in the second cell of the bottom row.
  EXPECT_EQ(ReadList(state).rows.back(), (std::vector<int>{41, 42, 43, 0, 0}));

  EXPECT_FALSE(HandlePickerKey(code::Space));
  EXPECT_TRUE(state.FullForm);
  EXPECT_EQ(state.WinLeft, 13);
  // The current entry is kept but not the page: it began at 35 before the two switches and is now
  // the last full page, 36 to 43.
  ExpectPage(36, 43, 42);
  EXPECT_EQ(sim::TextAt(15, 5 + 7, 8), "F042.DAT");
  // The wider brief window is gone: the screen outside the full window is as saved.
  EXPECT_EQ(sim::TextAt(1, 6, 12), std::string(12, ' '));
  EXPECT_EQ(sim::AttrAt(5, 6), 0x07);
  EXPECT_EQ(sim::AttrAt(70, 10), 0x07);
}

TEST_F(Pages, FormSwitchWithAShortListAndAFullLastPage) {
  struct Case {
    int entries, first, current;
    int wantFirst, wantLast;
  };
  // Forty entries fill exactly eight brief rows, so the page starts at 1. Forty-eight need ten
  // rows, and the last eight begin with the third row, at 2 * 5 + 1 = 11.
  const Case cases[] = {
      {3, 1, 3, 1, 3},      // one page either way
      {40, 33, 40, 1, 40},  // exactly one brief page
      {48, 41, 44, 11, 48},  // the brief page holding 44 is anchored to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    StartMachine();
    Open(c.entries, true);
    Place(c.first, c.current);
    HandlePickerKey(code::Space);
    ExpectPage(c.wantFirst, c.wantLast, c.current);
    RestoreScreenState();
  }
}

TEST_F(Pages, PathLineKeepsItsEnd) {
  Open(2, true);  // R - L = 54: room for 52 characters from column L + 2
  const std::string fits = "C:\\" + std::string(43, 'B') + "\\";    // 47 + 5 = 52
  const std::string tooLong = "C:\\" + std::string(51, 'A') + "\\";  // 55 + 5 = 60

  state.DirPath = fits.c_str();
  DrawHeader();
  EXPECT_EQ(sim::TextAt(15, 5, 52), fits + "*.DAT");
  EXPECT_EQ(sim::CharAt(67, 5), 0xBF);

  DrawPickerWindow();
  state.DirPath = tooLong.c_str();
  DrawHeader();
  const std::string join = tooLong + "*.DAT";
  EXPECT_EQ(sim::CharAt(15, 5), 0x11);
  // The 60 characters do not fit in 52 columns: the mark 11h takes the first and the last 51
  // characters follow. The start of the path is lost, the mask stays whole.
  EXPECT_EQ(sim::TextAt(16, 5, 51), join.substr(join.size() - 51));
  EXPECT_EQ(sim::CharAt(14, 5), 0xC4);
  EXPECT_EQ(sim::CharAt(67, 5), 0xBF);
  for (int x = 15; x <= 66; ++x) EXPECT_EQ(sim::AttrAt(x, 5), kFrameAttr) << x;
}

TEST(PickerWindow, FramesShadowsAndBand) {
  struct Case {
    const char* what;
    uint8_t style, band, topRow, rowsPerPage, leftColumn;
    bool shadow;
    uint8_t topLeft, junctionLeft, separator, junctionRight;
  };
  // The junctions and the separator are checked only with a band. Styles 5 to 9 ask for a shadow;
  // 6 has the corner of style 1, and 7 that of style 2. The shadow needs a free column and a free
  // row past the window: 23 rows put the bottom at 25, left column 40 puts the right edge at 80,
  // and in both cases no part of it appears. Style 219 is itself the character DBh that the frame
  // is drawn with.
  const Case cases[] = {
      {"single", 1, 0, 0, 0, 0, false, 0xDA, 0, 0, 0},
      {"double with band", 2, 1, 1, 0, 0, false, 0xC9, 0xCC, 0xCD, 0xB9},
      {"shadowed blank frame", 5, 0, 0, 0, 0, true, ' ', 0, 0, 0},
      // The separator takes the style itself: 5 draws the character 05h.
      {"shadowed blank with band", 5, 1, 0, 0, 0, true, ' ', ' ', 0x05, ' '},
      {"shadowed double", 7, 0, 0, 0, 0, true, 0xC9, 0, 0, 0},
      {"shadowed with band", 8, 1, 0, 0, 0, true, 0xD6, 0xC7, 0xC4, 0xB6},
      {"shadowed double top", 9, 1, 0, 0, 0, true, 0xD5, 0xC6, 0xCD, 0xB5},
      {"shadowed at the bottom", 6, 0, 0, 23, 0, false, 0xDA, 0, 0, 0},
      {"shadowed at the right edge", 7, 0, 0, 0, 40, false, 0xC9, 0, 0, 0},
      {"one character", 219, 1, 0, 0, 0, false, 0xDB, ' ', 0xDB, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartMachine();
    Picker.FrameStyle = c.style;
    Picker.HeaderBand = c.band;
    Picker.TopRow = c.topRow;
    Picker.RowsPerPage = c.rowsPerPage;
    Picker.LeftColumn = c.leftColumn;
    PickerState s;
    ClearPickerState(s);
    RunningCall = &s;
    ComputeGeometry(s);
    // Taken after the geometry and before the drawing, so that any difference found later comes
    // from DrawPickerWindow.
    const std::vector<uint16_t> before = ScreenCells();
    DrawPickerWindow();
    const int L = s.WinLeft, R = s.WinRight, T = s.WinTop, H = s.ListTop, B = s.WinBottom;
    EXPECT_EQ(sim::CharAt(L, T), c.topLeft);
    EXPECT_EQ(sim::AttrAt(L, T), kFrameAttr);
    if (c.band) {
      ASSERT_EQ(H, T + 4);
      EXPECT_EQ(sim::CharAt(L, H), c.junctionLeft);
      EXPECT_EQ(sim::CharAt(R, H), c.junctionRight);
      for (int x = L; x <= R; ++x) EXPECT_EQ(sim::AttrAt(x, H), kFrameAttr) << x;
      for (int x = L + 1; x < R; ++x) EXPECT_EQ(sim::CharAt(x, H), c.separator) << x;
      EXPECT_EQ(sim::AttrAt(L + 1, T + 1), kFrameAttr);  // the band in frame colours
      EXPECT_EQ(sim::AttrAt(L + 1, H + 1), kFileAttr);   // the list below it
    }
    // Everything outside the window and its shadow is as it was.
    const std::vector<uint16_t> after = ScreenCells();
    for (int y = 1; y <= ScreenRows; ++y) {
      for (int x = 1; x <= 80; ++x) {
        const bool inWindow = x >= L && x <= R && y >= T && y <= B;
        // The shadow lies one cell to the right and one down. For a window in columns 13 to 67 and
        // rows 5 to 14 it is column 68 in rows 6 to 15, and row 15 in columns 14 to 67.
        const bool inShadow = (x == R + 1 && y > T && y <= B + 1) || (y == B + 1 && x > L && x <= R);
        const size_t i = static_cast<size_t>((y - 1) * 80 + (x - 1));
        if (inWindow) continue;
        if (inShadow && c.shadow) {
          EXPECT_TRUE(sim::CharAt(x, y) == 0xDB && sim::AttrAt(x, y) == 8) << x << "," << y;
        } else {
          EXPECT_EQ(after[i], before[i]) << x << "," << y;
        }
      }
    }
    // The state s ends with this round, so the shared pointer must not go on pointing at it.
    RunningCall = nullptr;
  }
}

TEST(PickerWindow, NoPathLineWithTheHeaderBand) {
  StartMachine();
  Picker.HeaderBand = 1;
  PickerState s;
  ClearPickerState(s);
  RunningCall = &s;
  s.DirPath = "C:\\SEASONS\\";
  s.FileMask = "94*.dat";
  ComputeGeometry(s);
  ASSERT_EQ(s.ListTop, s.WinTop + 4);
  DrawPickerWindow();
  // Counting starts after the window is drawn, so the zero speaks for DrawHeader alone. Path and
  // mask are both set, which leaves the band as the reason that nothing is written.
  sim::ResetCellWrites();
  DrawHeader();
  EXPECT_EQ(sim::CellWrites(), 0u);
  RunningCall = nullptr;
}

}  // namespace
