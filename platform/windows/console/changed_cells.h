// Which cells of a screen row changed since the console was last sent them: the
// console is sent one rectangle per row, from the first changed cell to the last.
#pragma once
#include <cstdint>

namespace wincon {

// now: the row's cells as video memory holds them (character, attribute bytes); shown:
// what the console shows (character low byte, attribute high), or null when it shows
// nothing known. False when nothing changed; else first and last (0-based) changed cells.
bool ChangedSpan(const uint8_t* now, const uint16_t* shown, int columns, int& first, int& last);

}  // namespace wincon
