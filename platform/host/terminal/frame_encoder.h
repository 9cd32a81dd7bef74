// Turns the PC's text screen into the bytes that make a terminal show it, sending only
// what differs from what the terminal already shows. No input or output of its own.
#pragma once
#include <cstddef>
#include <cstdint>

namespace terminal {

constexpr int kScreenColumns = 80;
constexpr int kMaxScreenRows = 200;

struct OutputBuffer {
  char* Bytes = nullptr;
  size_t Capacity = 0;
  size_t Length = 0;
  bool Overflowed = false;  // a byte did not fit: the frame is incomplete

  void Put(char c);
  void Put(const char* s, size_t n);
  void Put(const char* s);
  void PutNumber(unsigned value);
};

// The PC cursor as the screen should show it: 0-based row and column.
struct CursorView {
  bool Visible = false;
  uint8_t Row = 0;
  uint8_t Column = 0;
};

// What the terminal shows, as far as the encoder knows.
struct FrameState {
  bool Mono = false;  // monochrome attributes (mode 7), else PC colours
  bool Bce = true;    // erasing fills with the current background (erase-characters allowed)
  int TermRows = 0;
  int TermColumns = 0;
  bool NeedsClear = true;  // the terminal's contents are unknown: erase them first
  uint32_t Shown[kMaxScreenRows][kScreenColumns];  // glyph | look << 8 | known bit; 0 unknown
  bool PenKnown = false;
  uint8_t Pen = 0;  // the look that the next character takes
  bool CursorKnown = false;
  int CursorRow = 0, CursorColumn = 0;
  int CursorShown = -1;  // -1 unknown, 0 hidden, 1 visible
  // The cell under a visible cursor is sent in reverse video with its colours swapped: it
  // looks the same, and a terminal that draws its cursor by reversing the cell in its
  // default colours (rxvt-unicode) shows it in the light one, not black on black.
  bool ReverseAtCursor = false;
};

// Starts over: nothing of the terminal is known.
void ResetFrame(FrameState& s, bool mono, bool bce, int termRows, int termColumns);

// Appends to out what brings the terminal from s to the screen: `cells` holds rows x 80
// cells as video memory does (character byte, attribute byte), and the cursor. Updates s.
void EncodeFrame(FrameState& s, const uint8_t* cells, int rows, const CursorView& cursor,
                 OutputBuffer& out);

// The most bytes that EncodeFrame can append for a screen of `rows` rows: per cell at
// worst a cursor move, a full SGR, an erase and a 3-byte glyph.
constexpr size_t FrameBytesBound(int rows) {
  return static_cast<size_t>(rows) * kScreenColumns * (10 + 24 + 5 + 3) + 256;
}

// The look of an attribute byte: the byte itself in colour, the monochrome adapter's
// rendition (bold, underline, reverse, blink; invisible shows as a blank) in mode 7.
// Exposed for tests.
uint8_t LookOf(bool mono, uint8_t attribute, uint8_t& character);

// Mono looks.
constexpr uint8_t kMonoBold = 1, kMonoUnderline = 2, kMonoReverse = 4, kMonoBlink = 8;

}  // namespace terminal
