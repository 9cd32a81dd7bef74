// Blank regions, frames and horizontal lines, each built from PutText calls.
#include "screen/video.h"

namespace {

// Turns 1-based, inclusive cell coordinates and a style number into runs of characters for the
// text writers in screen/video.h. Each drawing function composes one attribute for all its cells
// and keeps nothing between calls.
struct FrameChars {
  char TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

FrameChars FrameCharsOf(int16_t style) {
  switch (style) {
    case 0: return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1: return {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
    case 2: return {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
    case 3: return {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'};
    case 4: return {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'};
    // Other styles are the drawing character itself, by their low byte: 35 draws the whole frame
    // with '#'.
    default: {
      char c = static_cast<char>(style & 0xFF);
      return {c, c, c, c, c, c};
    }
  }
}

char LineCharOf(uint8_t style) {
  switch (style) {
    case 0: return ' ';
    // Styles 3 and 4 match the horizontal edges of the same frame styles: single for 3, double for
    // 4.
    case 1: case 3: case 6: case 8: return '\xC4';
    case 2: case 4: case 7: case 9: return '\xCD';
    default: return static_cast<char>(style);
  }
}

void PutOne(int16_t column, int16_t row, uint8_t attribute, char c) {
  PutChars(static_cast<uint8_t>(column), static_cast<uint8_t>(row), attribute, &c, 1);
}

}  // namespace

void BlankRegion(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t foreground,
                 uint8_t background) {
  // RepeatChar turns a count above 80 into 1, so an unclamped 1 to 100 would blank one column
  // instead of 80.
  if (right > 80) right = 80;
  // The loop below ends only when row equals bottom, so it must not start beyond it.
  if (top > bottom) return;
  const uint8_t attribute = ComposeAttribute(foreground, background);
  const Text<80> spaces = RepeatChar(static_cast<uint8_t>(right - left + 1), ' ');
  // Stepping by comparison before the increment keeps a bottom of 32767 from wrapping.
  for (int16_t row = top;; ++row) {
    PutText(static_cast<uint8_t>(left), static_cast<uint8_t>(row), attribute, spaces);
    if (row == bottom) break;
  }
}

void DrawFrame(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t foreground,
               uint8_t background, int16_t style) {
  const FrameChars f = FrameCharsOf(style);
  const uint8_t attribute = ComposeAttribute(foreground, background);
  // The edge leaves out both corners: left 10 and right 20 give 9 characters, from column 11 to
  // 19.
  const Text<80> edge = RepeatChar(static_cast<uint8_t>(right - left - 1), f.Horizontal);
  const uint8_t inner = static_cast<uint8_t>(left + 1);

  PutOne(left, top, attribute, f.TopLeft);
  PutText(inner, static_cast<uint8_t>(top), attribute, edge);
  PutOne(right, top, attribute, f.TopRight);
  // Only the two sides are drawn, so the cells inside the frame keep their contents. The 32-bit
  // row holds top + 1 even for a top of 32767.
  for (int32_t row = top + 1; row < bottom; ++row) {
    PutOne(left, static_cast<int16_t>(row), attribute, f.Vertical);
    PutOne(right, static_cast<int16_t>(row), attribute, f.Vertical);
  }
  PutOne(left, bottom, attribute, f.BottomLeft);
  PutText(inner, static_cast<uint8_t>(bottom), attribute, edge);
  PutOne(right, bottom, attribute, f.BottomRight);
}

void DrawHorizontalLine(uint8_t fromColumn, uint8_t toColumn, uint8_t row, uint8_t foreground,
                        uint8_t background, uint8_t style) {
  // The ends may come in either order and both are drawn: 10 and 5 give six characters from column
  // 5.
  const uint8_t first = fromColumn < toColumn ? fromColumn : toColumn;
  const uint8_t last = fromColumn < toColumn ? toColumn : fromColumn;
  const char c = LineCharOf(style);
  Text<255> line;
  // From 0 to 255 the line would be 256 long; a text holds 255, the last cell is off
  // any screen anyway.
  for (unsigned column = first; column <= last && line.Length < 255; ++column) line.Append(c);
  PutText(first, row, ComposeAttribute(foreground, background), line);
}
