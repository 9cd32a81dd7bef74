// The one-line input field at the cursor: filtered characters, Backspace, auto-end.
#pragma once
#include <cstdint>

#include "platform/text.h"

// Type 1..25 chooses the characters taken, the width and whether Enter ends the field.
// Returns the text trimmed at both ends; Esc ends the field at once and returns nothing.
Text<25> ReadField(int16_t fieldType);
