// The page's pointer events fed to the shared mouse driver.
#pragma once
#include <cstdint>

#include "platform/shared/mouse_driver.h"

namespace web {

using mouse_driver::MouseDriver;

// The pointer is now over cell (column, row).
void PointerOverCell(MouseDriver& m, int column, int row);
// Button 0 left, 1 right, 2 middle went down or up at nowMs, the pointer over cell
// (column, row): a press that moved it reads as a movement first.
void PointerButton(MouseDriver& m, int column, int row, int button, bool down, uint32_t nowMs);

}  // namespace web
