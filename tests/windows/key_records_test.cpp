// Console key records to the keyboard BIOS's pairs, on a table of cases.
#include <gtest/gtest.h>

#include "platform/windows/console/key_records.h"

namespace {

using wincon::KeyKind;
using wincon::KeyRecord;

// These are the bits of dwControlKeyState in a Windows console key record, so the values must stay
// as they are. Left and right Ctrl and Alt have bits of their own, which is how AltGr, sent as
// right Alt with left Ctrl, can be told from Alt.
constexpr uint32_t kShift = 0x10, kLeftCtrl = 0x08, kRightCtrl = 0x04, kLeftAlt = 0x02, kRightAlt = 0x01,
                   kEnhanced = 0x100, kNumLock = 0x20;

// One row of the table. Pair has the scan code in its high byte and the character in its low byte:
// 0x1E61 is scan code 0x1E with 'a' (0x61). Keys without a character have a low byte of 0, as Up
// does with 0x4800. Where Kind is Nothing, Pair is a filler that is not compared.
struct Case {
  const char* What;
  KeyRecord Record;
  KeyKind Kind;
  uint16_t Pair;
};

// Makes the record of a pressed key; the one row for a released key spells its record out instead.
KeyRecord Down(uint16_t vk, uint16_t scan, uint16_t ch, uint32_t state = 0) { return {true, vk, scan, ch, state}; }

// With a modifier the scan code often changes. F1 to F10 move up by 0x19 with Shift, 0x23 with
// Ctrl and 0x2D with Alt, so Shift+F1 is 0x3B + 0x19 = 0x54. Alt moves the cursor keys by 0x50
// (Up: 0x48 to 0x98) and the top row of digits by 0x76 (1: 0x02 to 0x78). AltGr+Q gives '@' the
// scan code 0x03 of the 2 key, where a US keyboard has it. Characters beyond ASCII become their
// code page 437 byte with scan code 0. Ctrl-Break gives the same pair as Ctrl+C, though its own
// scan code is 0x46.
const Case kCases[] = {
    {"a", Down('A', 0x1E, 'a'), KeyKind::Key, 0x1E61},
    {"Shift+A", Down('A', 0x1E, 'A', kShift), KeyKind::Key, 0x1E41},
    {"digit 9", Down('9', 0x0A, '9'), KeyKind::Key, 0x0A39},
    {"space", Down(0x20, 0x39, ' '), KeyKind::Key, 0x3920},
    {"Enter", Down(0x0D, 0x1C, '\r'), KeyKind::Key, 0x1C0D},
    {"Ctrl+Enter", Down(0x0D, 0x1C, '\n', kLeftCtrl), KeyKind::Key, 0x1C0A},
    {"keypad Enter", Down(0x0D, 0x1C, '\r', kEnhanced), KeyKind::Key, 0x1C0D},
    // Windows gives Esc the character 27; wine's console in a terminal gives it 0.
    {"Esc", Down(0x1B, 0x01, 0x1B), KeyKind::Key, 0x011B},
    {"Esc without its character", Down(0x1B, 0x01, 0), KeyKind::Key, 0x011B},
    {"Backspace", Down(0x08, 0x0E, 0x08), KeyKind::Key, 0x0E08},
    {"Ctrl+Backspace", Down(0x08, 0x0E, 0x7F, kLeftCtrl), KeyKind::Key, 0x0E7F},
    {"Tab", Down(0x09, 0x0F, '\t'), KeyKind::Key, 0x0F09},
    {"Shift+Tab", Down(0x09, 0x0F, '\t', kShift), KeyKind::Key, 0x0F00},
    {"Up", Down(0x26, 0x48, 0, kEnhanced), KeyKind::Key, 0x4800},
    {"Down", Down(0x28, 0x50, 0, kEnhanced), KeyKind::Key, 0x5000},
    {"Left", Down(0x25, 0x4B, 0, kEnhanced), KeyKind::Key, 0x4B00},
    {"Right", Down(0x27, 0x4D, 0, kEnhanced), KeyKind::Key, 0x4D00},
    {"Home", Down(0x24, 0x47, 0, kEnhanced), KeyKind::Key, 0x4700},
    {"End", Down(0x23, 0x4F, 0, kEnhanced), KeyKind::Key, 0x4F00},
    {"PgUp", Down(0x21, 0x49, 0, kEnhanced), KeyKind::Key, 0x4900},
    {"PgDn", Down(0x22, 0x51, 0, kEnhanced), KeyKind::Key, 0x5100},
    {"Ins", Down(0x2D, 0x52, 0, kEnhanced), KeyKind::Key, 0x5200},
    {"Del", Down(0x2E, 0x53, 0, kEnhanced), KeyKind::Key, 0x5300},
    {"Shift+Up", Down(0x26, 0x48, 0, kEnhanced | kShift), KeyKind::Key, 0x4800},
    {"Ctrl+Left", Down(0x25, 0x4B, 0, kEnhanced | kLeftCtrl), KeyKind::Key, 0x7300},
    {"Ctrl+PgDn", Down(0x22, 0x51, 0, kEnhanced | kRightCtrl), KeyKind::Key, 0x7600},
    {"Alt+Up", Down(0x26, 0x48, 0, kEnhanced | kLeftAlt), KeyKind::Key, 0x9800},
    {"Alt+Ctrl+Home: Alt wins", Down(0x24, 0x47, 0, kEnhanced | kLeftAlt | kLeftCtrl), KeyKind::Key, 0x9700},
    {"keypad End, Num Lock off", Down(0x23, 0x4F, 0), KeyKind::Key, 0x4F00},
    {"keypad 1, Num Lock on", Down(0x61, 0x4F, '1', kNumLock), KeyKind::Key, 0x4F31},
    {"keypad minus", Down(0x6D, 0x4A, '-', kNumLock), KeyKind::Key, 0x4A2D},
    {"keypad 5, Num Lock off", Down(0x0C, 0x4C, 0), KeyKind::Key, 0x4C00},
    {"Alt+keypad 5: nothing on a PC", Down(0x0C, 0x4C, 0, kLeftAlt), KeyKind::Nothing, 0},
    {"F1", Down(0x70, 0x3B, 0), KeyKind::Key, 0x3B00},
    {"F10", Down(0x79, 0x44, 0), KeyKind::Key, 0x4400},
    {"Shift+F1", Down(0x70, 0x3B, 0, kShift), KeyKind::Key, 0x5400},
    {"Ctrl+F5", Down(0x74, 0x3F, 0, kLeftCtrl), KeyKind::Key, 0x6200},
    {"Alt+F10", Down(0x79, 0x44, 0, kLeftAlt), KeyKind::Key, 0x7100},
    {"F11", Down(0x7A, 0x57, 0), KeyKind::Key, 0x8500},
    {"Ctrl+F12", Down(0x7B, 0x58, 0, kLeftCtrl), KeyKind::Key, 0x8A00},
    {"Alt+X", Down('X', 0x2D, 'x', kLeftAlt), KeyKind::Key, 0x2D00},
    {"Alt+F without a character", Down('F', 0x21, 0, kLeftAlt), KeyKind::Key, 0x2100},
    {"Alt+1", Down('1', 0x02, '1', kLeftAlt), KeyKind::Key, 0x7800},
    {"Alt+=", Down(0xBB, 0x0D, '=', kLeftAlt), KeyKind::Key, 0x8300},
    {"Alt+Enter", Down(0x0D, 0x1C, '\r', kLeftAlt), KeyKind::Key, 0x1C00},
    {"Alt+Backspace", Down(0x08, 0x0E, 0x08, kLeftAlt), KeyKind::Key, 0x0E00},
    {"Alt+Esc", Down(0x1B, 0x01, 0x1B, kLeftAlt), KeyKind::Key, 0x0100},
    {"Alt+Space keeps its character", Down(0x20, 0x39, ' ', kLeftAlt), KeyKind::Key, 0x3920},
    {"AltGr+Q types @ (German layout)", Down('Q', 0x10, '@', kRightAlt | kLeftCtrl), KeyKind::Key, 0x0340},
    {"Ctrl+A", Down('A', 0x1E, 0x01, kLeftCtrl), KeyKind::Key, 0x1E01},
    {"Ctrl+Z", Down('Z', 0x2C, 0x1A, kRightCtrl), KeyKind::Key, 0x2C1A},
    {"Ctrl+A without its control code", Down('A', 0x1E, 0, kLeftCtrl), KeyKind::Key, 0x1E01},
    {"Ctrl+2", Down('2', 0x03, 0, kLeftCtrl), KeyKind::Key, 0x0300},
    {"Ctrl+6", Down('6', 0x07, 0x1E, kLeftCtrl), KeyKind::Key, 0x071E},
    {"Ctrl+]", Down(0xDD, 0x1B, 0x1D, kLeftCtrl), KeyKind::Key, 0x1B1D},
    {"Ctrl+C is a break", Down('C', 0x2E, 0x03, kLeftCtrl), KeyKind::Break, 0x2E03},
    {"Ctrl-Break is a break", Down(0x03, 0x46, 0, kLeftCtrl | kEnhanced), KeyKind::Break, 0x2E03},
    {"e acute: its code page 437 byte", Down(0xDE, 0x28, 0x00E9), KeyKind::Key, 0x0082},
    {"box drawing: its byte", Down(0, 0, 0x2502), KeyKind::Key, 0x00B3},
    {"euro sign: not in code page 437", Down(0, 0, 0x20AC), KeyKind::Nothing, 0},
    {"a released", {false, 'A', 0x1E, 'a', 0}, KeyKind::Nothing, 0},
    {"Shift alone", Down(0x10, 0x2A, 0, kShift), KeyKind::Nothing, 0},
    {"Ctrl alone", Down(0x11, 0x1D, 0, kLeftCtrl), KeyKind::Nothing, 0},
    {"Caps Lock", Down(0x14, 0x3A, 0), KeyKind::Nothing, 0},
    {"Windows key", Down(0x5B, 0x5B, 0, kEnhanced), KeyKind::Nothing, 0},
};

TEST(KeyRecords, EachRecordGivesTheBiosPairOfItsKey) {
  for (const Case& c : kCases) {
    // No row expects 0xFFFF, so a translation that reports a key but forgets to store its pair
    // fails the comparison.
    uint16_t pair = 0xFFFF;
    KeyKind kind = wincon::TranslateKeyRecord(c.Record, pair);
    // Compared as integers so that a failure prints readable numbers. EXPECT lets the loop go on,
    // so one run shows every wrong row, named by What.
    EXPECT_EQ(static_cast<int>(kind), static_cast<int>(c.Kind)) << c.What;
    // A record that gives no key makes no promise about the pair, so it is left unchecked.
    if (c.Kind != KeyKind::Nothing) {
      EXPECT_EQ(pair, c.Pair) << c.What << std::hex << ": got " << pair << ", want " << c.Pair;
    }
  }
}

}  // namespace
