// The console: text at the cursor in the current colour, written into video memory,
// and the keyboard read as characters (an extended key reads as 0, then its code).
#pragma once
#include <cstdint>

#include "platform/text.h"

// Sets a text mode when the screen is not in one, takes the colour under the cursor,
// measures the screen height. Runs once, before the toolkit starts.
void StartConsole();

// Rows of the screen as measured at start-up (25 when the BIOS does not say).
uint8_t ConsoleRows();

// Current text attribute (foreground bits 0-3, background 4-6, blink 7).
uint8_t ConsoleAttribute();
// Foreground 0..15 (a value above 15 sets blink, as on the PC); background kept.
void SetTextColour(uint8_t foreground);

// Clears the screen in the current colour; the cursor goes to column 1, row 1.
void ClearScreen();

// Writes at the cursor: BEL sounds, BS moves left (not past column 1), CR to column 1,
// LF one row down; wraps at column 80 and scrolls up at the bottom row.
void WriteChar(char c);
void WriteChars(const char* s, unsigned count);
template <unsigned N>
void WriteText(const Text<N>& t) {
  WriteChars(t.Chars, t.Length);
}
void WriteText(const char* s);
// CR LF.
void WriteLineEnd();

// Cursor, 1-based.
uint8_t CursorColumn();
uint8_t CursorRow();
// A position outside the screen is ignored.
void MoveCursor(uint8_t column, uint8_t row);

// A key is waiting. Notices Ctrl-Break.
bool ConsoleKeyWaiting();
// Waits for and takes one key: the character, or 0 and then (next call) the scan code.
// Notices Ctrl-Break.
char ReadConsoleKey();

void Delay(uint16_t milliseconds);
void Sound(uint16_t hz);
void NoSound();
