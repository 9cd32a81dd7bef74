// Direct text output into video memory: attributes, text, blank regions, frames, lines.
#pragma once
#include <cstdint>

#include "platform/text.h"

extern uint16_t VideoSegment;    // 0xB000 in mode 7, 0xB800 otherwise
extern bool SnowCheck;           // every video memory access waits for a retrace (CGA)
extern uint8_t ScreenRows;       // text rows of the screen
extern uint8_t ShadowAttribute;  // attribute of window shadows

// Finds the video memory, the adapter and the screen height. Runs once.
void StartVideo();
// The adapter is an EGA, a VGA or better (three BIOS questions in turn).
bool HasEgaOrBetter();

uint8_t ComposeAttribute(uint8_t foreground, uint8_t background);
Text<80> RepeatChar(uint8_t count, char c);

// Writes count characters from (column, row) on, all in one attribute. Past column 80
// they go on in the next row; cells before row 1 or after row ScreenRows are skipped.
void PutChars(uint8_t column, uint8_t row, uint8_t attribute, const char* chars, uint8_t count);
template <unsigned N>
void PutText(uint8_t column, uint8_t row, uint8_t attribute, const Text<N>& text) {
  PutChars(column, row, attribute, text.Chars, text.Length);
}
template <unsigned N>
void PutTextColours(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background,
                    const Text<N>& text) {
  Text<80> copy = text;
  PutText(column, row, ComposeAttribute(foreground, background), copy);
}

void BlankRegion(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t foreground,
                 uint8_t background);
void DrawFrame(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t foreground,
               uint8_t background, int16_t style);
void DrawHorizontalLine(uint8_t fromColumn, uint8_t toColumn, uint8_t row, uint8_t foreground,
                        uint8_t background, uint8_t style);

// One synchronised access to video memory (a retrace wait first when SnowCheck is on).
uint16_t LoadCell(uint16_t segment, uint16_t offset);
void StoreCell(uint16_t segment, uint16_t offset, uint16_t cell);
