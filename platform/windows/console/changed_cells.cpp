/*
 * Finds a row's changed span in one pass, leaving the shown copy untouched.
 */
#include "platform/windows/console/changed_cells.h"

namespace wincon {

bool ChangedSpan(const uint8_t* now, const uint16_t* shown, int columns, int& first, int& last) {
  first = last = -1;
  for (int c = 0; c < columns; ++c) {
    // Character 0x41 with attribute 0x07 packs to 0x0741.
    uint16_t cell = static_cast<uint16_t>(now[c * 2] | now[c * 2 + 1] << 8);
    if (shown && shown[c] == cell) continue;
    if (first < 0) first = c;
    last = c;
  }
  return first >= 0;
}

}  // namespace wincon
