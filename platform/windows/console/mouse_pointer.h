// The console's mouse records fed to the shared mouse driver.
#pragma once
#include <cstdint>

#include "platform/shared/mouse_driver.h"

namespace wincon {

using mouse_driver::MouseDriver;

// The fields of a MOUSE_EVENT_RECORD.
struct MouseRecord {
  int16_t Column, Row;   // 0-based cell
  uint32_t ButtonState;  // low bits buttons (the driver's bits); high word the wheel's signed delta
  uint32_t Flags;        // MOUSE_MOVED 1, DOUBLE_CLICK 2, MOUSE_WHEELED 4, MOUSE_HWHEELED 8
};

// One record, taken in at nowMs (the low bits of the tick count).
void ApplyMouseRecord(MouseDriver& m, const MouseRecord& r, uint32_t nowMs);

}  // namespace wincon
