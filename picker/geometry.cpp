/*
 * Works out the window's columns and rows from the settings, replacing unusable values by
 * defaults, and stores them in the state for drawing and paging.
 */
#include "picker/geometry.h"

#include "picker/settings.h"
#include "screen/video.h"

void ComputeGeometry(PickerState& state) {
  // Whole-number arithmetic throughout: no 8-bit wrap-around in the comparisons.
  const int rows = ScreenRows;
  const int width = state.FullForm ? 54 : Picker.BriefColumns * 14 + 1;

  // Five brief columns make a width of 71, so centring gives left 4 and right 75.
  int left;
  if (Picker.LeftColumn == 0 || Picker.LeftColumn > 80)
    left = (80 - width) / 2;
  else if (Picker.LeftColumn > 80 - width)
    left = 80 - width;
  else
    left = Picker.LeftColumn;

  const int pageRows =
      (Picker.RowsPerPage >= 1 && Picker.RowsPerPage <= 23) ? Picker.RowsPerPage : 8;

  int top = (Picker.TopRow == 0 || Picker.TopRow > rows - 2) ? 5 : Picker.TopRow;
  int listTop = top;
  if (Picker.HeaderBand != 0 && top + 4 < rows - 2) listTop = top + 4;
  int bottom = listTop + pageRows + 1;

  // A window too low is moved up. With 25 rows, top 15, a header band and 8 entry rows, bottom 28
  // becomes 25, the list top 16 and the top 12. The band is noted before listTop changes.
  if (bottom > rows) {
    const bool band = listTop != top;
    bottom = rows;
    listTop = bottom - (pageRows + 1);
    top = band ? listTop - 4 : listTop;
  }

  state.WinLeft = static_cast<uint8_t>(left);
  state.WinRight = static_cast<uint8_t>(left + width);
  state.PageRows = static_cast<uint8_t>(pageRows);
  state.WinTop = static_cast<uint8_t>(top);
  state.ListTop = static_cast<uint8_t>(listTop);
  state.WinBottom = static_cast<uint8_t>(bottom);
}
