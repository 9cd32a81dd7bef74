// The picker's key loop: moving, paging, switching form, choosing and cancelling.
#pragma once
#include <cstdint>

void PickerKeyLoop();
// Acts on one upper-cased code; returns true when the choice has ended.
bool HandlePickerKey(uint8_t code);
