// The directory picker's entry point.
#pragma once
#include <cstdint>

#include "platform/text.h"

// Lets the user choose one entry matching request; result: 0 chosen, 1 cancelled,
// 2 not enough memory, 3 no entries, 99 current directory unreadable.
Text<80> PickFile(const Text<80>& request, int16_t& result);

// The picker's start-up: defaults by screen type, the mouse column threshold.
void StartPicker();
