// The roster file: its first 50 lines in a table, the name rule, and the rewrite that
// gives back every byte beyond the roster as it stood.
#pragma once
#include <cstdint>

#include "platform/text.h"
#include "platform/textfile.h"

constexpr unsigned RosterWidth = 92;
constexpr unsigned RosterRows = 50;
constexpr unsigned SwapColumn = 10;
constexpr unsigned CommaFirstColumn = 11;
constexpr unsigned CommaLastColumn = 27;

using RosterLine = Text<RosterWidth>;

// Row i of the file is RosterTable[i - 1]; rows past the file's end are empty.
extern RosterLine RosterTable[RosterRows];

// Fills every row from a file open for reading, and holds in heap blocks what lies
// beyond the roster (the rest of over-long roster lines, the end-of-roster line and
// all after it; a Ctrl-Z ends the roster, and it and every byte after it are held as
// they stand). A read error stops the program with the report, Ctrl-C with the break.
// False when the heap could not hold all of it: nothing is held then, and a file whose
// size says so at once is not read at all.
bool LoadRoster(TextFile& file);

// Positions 1 to 5 are spaces (positions past the end count as spaces).
bool IsEndOfRoster(const RosterLine& line);

// The name rule: the character after each comma in columns 11 to 27 and column 10
// change places, every comma receiving what column 10 held at the start.
void ConvertLine(RosterLine& line);

// Writes the converted roster lines, each followed by the rest it had beyond 92
// characters, then what LoadRoster held beyond the roster, byte for byte. A write
// error stops the program with the report.
void WriteRoster(TextFile& file);

// Gives back the heap blocks of the text held beyond the roster.
void ReleaseRosterText();
