// The terminal's mouse reports fed to the shared mouse driver.
#pragma once
#include <cstdint>

#include "platform/host/terminal/key_decoder.h"
#include "platform/shared/mouse_driver.h"

namespace terminal {

using mouse_driver::kReadingGapMs;
using mouse_driver::MouseDriver;
using mouse_driver::PlaceMouse;
using mouse_driver::ReadButtons;
using mouse_driver::ResetMouse;
using mouse_driver::StartReading;
using mouse_driver::TakeMousePresses;

// One report of the terminal, taken in at nowMs (the low bits of MonotonicMs).
void ApplyMouseReport(MouseDriver& m, const MouseReport& report, uint32_t nowMs);

}  // namespace terminal
