// The terminal's input bytes as the PC's keyboard BIOS and mouse would report them.
// A pure function: the same bytes and flag always give the same event. One decoder serves
// the xterm family (VTE, tmux, screen), rxvt and the Linux console: their sequences do not
// collide.
#pragma once
#include <cstddef>
#include <cstdint>

namespace terminal {

enum class InputKind : uint8_t {
  Nothing,  // bytes used up without a key: an unknown or broken sequence, a key the PC lacks
  Key,      // Key holds the BIOS pair: scan code high, character low (0 for extended keys)
  Break,    // Ctrl-C; Key holds its BIOS pair 2E03h as well
  Mouse,    // Mouse holds the report
  PasteStart,  // a bracketed paste begins: its text comes raw, up to kPasteEnd
};

// What ends a bracketed paste; the text before it is the terminal's paste, not keys.
constexpr char kPasteEnd[] = "\x1b[201~";
constexpr unsigned kPasteEndLength = sizeof kPasteEnd - 1;

enum class MouseAction : uint8_t {
  Press,
  Release,
  Move,
  WheelUp,
  WheelDown,
  WheelLeft,
  WheelRight
};

struct MouseReport {
  MouseAction Action = MouseAction::Move;
  uint8_t Button = 3;   // 0 left, 1 middle, 2 right, 3 none or unknown (an old-style release)
  uint16_t Column = 0;  // 1-based cell of the report
  uint16_t Row = 0;
};

struct InputEvent {
  InputKind Kind = InputKind::Nothing;
  uint16_t Key = 0;
  MouseReport Mouse;
};

// Decodes the first event of bytes[0..count). Returns how many bytes it used. Returns 0
// only when count is 0, or when the bytes begin a sequence that more bytes could still
// complete and `final` is false; with `final` (the terminal has been silent for a while,
// or the buffer is full) at least one byte is always used. A broken sequence is used up
// to the byte that broke it, so the key after it is decoded next.
size_t DecodeInput(const uint8_t* bytes, size_t count, bool final, InputEvent& event);

}  // namespace terminal
