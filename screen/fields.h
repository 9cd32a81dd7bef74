// Fixed-width text fields and number text.
#pragma once
#include <cstdint>

#include "platform/text.h"

Text<255> JustifyLeft(const Text<255>& text, uint8_t width, char fill);
Text<255> JustifyRight(const Text<255>& text, uint8_t width, char fill);
uint8_t LastPosOf(char c, const Text<255>& text);
Text<255> NumberText(int32_t value);
