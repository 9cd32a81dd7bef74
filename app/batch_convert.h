// One roster file converted without the screen, through the same load and rewrite as
// the full-screen converter, or only compared (a dry run); and what the outcome means.
#pragma once
#include <cstdint>

// The pattern the full-screen converter asks the picker for, and the attributes of the
// files that the picker lists with it (read-only and archive do not restrict).
constexpr uint8_t RosterSearchAttribute = 0x21;
void RosterPatternOf(const char (&year)[2], char (&pattern)[8]);  // "94*.dat"

// Outcomes of the batch's own besides the I/O error numbers.
constexpr uint16_t RosterTooLarge = 8;  // what lies beyond the roster cannot all be held
constexpr uint16_t RosterPathTooLong = 206;

// A name field that the rule changes: columns 10 to 27 of the line, or further when the
// rule reaches further.
struct NameChange {
  uint8_t Line;  // 1-based
  uint8_t Length;
  char Before[20];
  char After[20];
};
using NameChangeSink = void (*)(const NameChange& change);

// What a conversion found: the name fields that change, and whether the rewrite also gives
// a roster line the CR LF it lacks (so it changes the file even without a field).
struct RosterChanges {
  uint16_t Fields = 0;
  bool LineEnds = false;
};

// Loads the roster at the DOS path, reports each name field that the rule changes to sink
// (may be null) and counts them in changes, then, unless dry, rewrites the file. Returns
// 0 or what stopped it: an I/O error number, RosterTooLarge or RosterPathTooLong; the
// file is then as it was. Read and write faults in the middle of the file end the
// program with the run-time error report, as in the full-screen converter.
uint16_t ConvertRosterAlone(const char* dosPath, bool dry, NameChangeSink sink, RosterChanges& changes);

// The outcome in a few words, for the line that reports it ("read-only or access denied").
const char* BatchOutcomeText(uint16_t outcome);
