// PC attribute bytes as console character attributes.
#pragma once
#include <cstdint>

namespace wincon {

// Colour: the PC's bits are the console's (blue, green, red, intensity; the same for
// the background), so bit 7, blink, shows as an intense background. Monochrome
// (mode 7): 00h-like attributes hide the cell, x0h-with-7 background is reverse video,
// bit 3 is intense and foreground 1 is underlined; everything else is grey on black.
// hidden tells that the cell shows no character.
uint16_t ConsoleAttribute(uint8_t pc, bool mono, bool& hidden);

}  // namespace wincon
