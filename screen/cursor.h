// The hardware cursor and whole-screen copies between video memory and a buffer.
#pragma once
#include <cstdint>

void QueryCursor(uint8_t& column, uint8_t& row, uint8_t& startLine, uint8_t& endLine);
void PlaceCursor(uint8_t column, uint8_t row);
// (0, 0) hides the cursor.
void SetCursorShape(uint8_t startLine, uint8_t endLine);
void HideCursor();

void CopyFromScreen(uint16_t segment, uint16_t offset, uint16_t* buffer, uint16_t count);
void CopyToScreen(const uint16_t* buffer, uint16_t segment, uint16_t offset, uint16_t count);
