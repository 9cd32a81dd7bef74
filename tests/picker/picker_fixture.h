// A scripted PC with the toolkit and the picker started, and ways to read the list
// back from the screen cells.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "picker/pages.h"
#include "picker/scan.h"
#include "picker/screen_state.h"
#include "picker/settings.h"
#include "picker/state.h"
#include "picker/window.h"
#include "picker/geometry.h"
#include "picker/pick_file.h"
#include "platform/sim/sim.h"
#include "screen/keys.h"
#include "screen/video.h"

// Codes as ReadKeyCode gives them.
namespace code {
constexpr uint8_t Enter = 13, Esc = 27, Space = 32;
constexpr uint8_t MouseUp = 128, MouseDown = 129, MouseLeft = 130, MouseRight = 131;
constexpr uint8_t RightButton = 132, LeftButton = 133;
constexpr uint8_t Home = 199, Up = 200, PgUp = 201, Left = 203, Right = 205, End = 207,
                  Down = 208, PgDn = 209, CtrlEnd = 245, CtrlHome = 247;
}  // namespace code

// Attributes of the colour defaults.
constexpr uint8_t kFileAttr = 0x0F;       // white on black
constexpr uint8_t kDirAttr = 0x0E;        // yellow on black
constexpr uint8_t kHighlightAttr = 0x30;  // black on cyan
constexpr uint8_t kFrameAttr = 0x17;      // light grey on blue

inline void StartMachine() {
  sim::Reset();
  StartVideo();
  StartKeys();
  StartPicker();
  RunningCall = nullptr;
  OutOfMemory = false;
}

// "F001.DAT" ... for list position n.
inline std::string EntryName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "F%03d.DAT", n);
  return name;
}

// n listed files in folder (a DOS path ending in '\'), in name order.
inline void AddNumberedFiles(const std::string& folder, int n) {
  for (int i = 1; i <= n; ++i) sim::AddListedFile(folder + EntryName(i), 100u + i);
}

// Nested folders on C: whose DOS path with its final '\' is exactly `length` (5 or more)
// characters long; returns that path.
inline std::string AddFolderOfLength(size_t length) {
  std::string dir = "C:\\";
  while (dir.size() < length) {
    const size_t room = length - dir.size();  // the next names with their backslashes
    size_t name = room <= 9 ? room - 1 : (room - 9 >= 2 ? 8 : 7);
    dir += std::string("ABCDEFGH").substr(0, name) + "\\";
    sim::AddFolder(dir.substr(0, dir.size() - 1));
  }
  return dir;
}

// Every screen cell, for before-and-after comparisons.
inline std::vector<uint16_t> ScreenCells() {
  std::vector<uint16_t> cells;
  for (int i = 0; i < ScreenRows * 80; ++i)
    cells.push_back(sim::Cell(VideoSegment, static_cast<uint16_t>(i * 2)));
  return cells;
}

// What the list area shows: per list row, the entry number in each cell (0 blank,
// -1 anything else), and the number of the highlighted cell (0 none, -1 several).
struct ShownList {
  std::vector<std::vector<int>> rows;
  int highlighted = 0;
};

inline ShownList ReadList(const PickerState& s) {
  ShownList shown;
  const int width = s.FullForm ? 53 : 14;
  for (int r = 1; r <= s.PageRows; ++r) {
    const int y = s.ListTop + r;
    std::vector<int> row;
    for (int c = 0; c < s.Columns; ++c) {
      const int x = s.WinLeft + 1 + c * 14;
      const std::string cell = sim::TextAt(x, y, width);
      int number = -1;
      if (cell == std::string(width, ' ')) {
        number = 0;
      } else if (cell[0] == ' ' && cell[1] == 'F' && cell.substr(5, 4) == ".DAT") {
        number = std::stoi(cell.substr(2, 3));
      }
      bool lit = true, plain = true;
      for (int i = 0; i < width; ++i) {
        lit = lit && sim::AttrAt(x + i, y) == kHighlightAttr;
        plain = plain && sim::AttrAt(x + i, y) != kHighlightAttr;
      }
      if (lit) shown.highlighted = shown.highlighted == 0 ? number : -1;
      if (!lit && !plain) number = -1;  // a torn highlight
      row.push_back(number);
    }
    shown.rows.push_back(row);
  }
  return shown;
}

// The rows a page from first to last shows, in cells of `columns`, padded with blanks.
inline std::vector<std::vector<int>> ExpectedRows(int first, int last, int columns, int pageRows) {
  std::vector<std::vector<int>> rows;
  int n = first;
  for (int r = 0; r < pageRows; ++r) {
    std::vector<int> row;
    for (int c = 0; c < columns; ++c, ++n) row.push_back(n <= last ? n : 0);
    rows.push_back(row);
  }
  return rows;
}

// A picker state on the sim listing `entries` numbered files of C:\ in one form,
// with the screen saved as PickFile would have it.
class ListFixture : public ::testing::Test {
 protected:
  PickerState state;

  void SetUp() override { StartMachine(); }

  void TearDown() override {
    if (RunningCall == &state) RestoreScreenState();
    RunningCall = nullptr;
    EXPECT_EQ(sim::HeapBlocksInUse(), 0);
  }

  void Open(int entries, bool full) {
    AddNumberedFiles("C:\\", entries);
    ClearPickerState(state);
    RunningCall = &state;
    state.FullForm = full;
    state.Columns = full ? 1 : Picker.BriefColumns;
    state.DirPath = "C:\\";
    state.FileMask = "*.DAT";
    SaveScreenState();
    ComputeGeometry(state);
    LoadDirectory();
  }

  // Puts the page at first and the highlight at current, drawn.
  void Place(int first, int current) {
    state.FirstShown = static_cast<int16_t>(first);
    FillPage();
    state.Current = static_cast<int16_t>(current);
    DrawPage();
  }

  void ExpectPage(int first, int last, int current) {
    EXPECT_EQ(state.FirstShown, first);
    EXPECT_EQ(state.LastShown, last);
    EXPECT_EQ(state.Current, current);
    const ShownList shown = ReadList(state);
    EXPECT_EQ(shown.rows, ExpectedRows(first, last, state.Columns, state.PageRows));
    EXPECT_EQ(shown.highlighted, current);
  }
};
