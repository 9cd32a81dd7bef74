// Start-up of the video module and text written straight into video memory.
#include "screen/video.h"

#include "platform/machine.h"

// Sensible values even before StartVideo runs: a colour screen of 25 rows.
uint16_t VideoSegment = 0xB800;
bool SnowCheck = false;
uint8_t ScreenRows = 25;
uint8_t ShadowAttribute = 8;

bool HasEgaOrBetter() {
  if (machine::QueryVideoStateSize() == 0x1C) return true;    // VGA
  if (machine::QueryVideoAddressing() == 0x12) return true;   // VGA, MCGA
  return machine::QueryEgaInformation(0xFFFF) != 0xFFFF;      // an EGA BIOS changes CX
}

void StartVideo() {
  uint8_t mode = 0;
  uint8_t page = 0;
  machine::GetVideoMode(mode, page);
  if (mode == 7) {
    VideoSegment = 0xB000;
    SnowCheck = false;
  } else {
    VideoSegment = 0xB800;
    SnowCheck = !HasEgaOrBetter();
  }
  // Only EGA and later BIOSes answer the font query; the others leave DL as it was.
  // DL 255 would make 256 rows, which 8 bits cannot count: the last one goes unused.
  uint8_t lastRow = machine::QueryFontRows(0);
  if (lastRow == 0)
    ScreenRows = 25;
  else
    ScreenRows = lastRow == 255 ? 255 : static_cast<uint8_t>(lastRow + 1);
  ShadowAttribute = 8;
}

uint8_t ComposeAttribute(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>(foreground | (background << 4));
}

Text<80> RepeatChar(uint8_t count, char c) {
  Text<80> result;
  if (count > 80) count = 1;
  for (uint8_t i = 0; i < count; ++i) result.Chars[i] = c;
  result.Length = count;
  return result;
}

void PutChars(uint8_t column, uint8_t row, uint8_t attribute, const char* chars, uint8_t count) {
  // Cells run on past column 80 into the next row; cells that would land before the
  // first row or after the last are not written, so that no stray position reaches
  // memory outside the screen.
  const int16_t screenCells = static_cast<int16_t>(ScreenRows * 80);
  int16_t cell = static_cast<int16_t>((row - 1) * 80 + (column - 1));
  const uint16_t high = static_cast<uint16_t>(attribute << 8);
  for (uint8_t i = 0; i < count; ++i, ++cell) {
    if (cell < 0 || cell >= screenCells) continue;
    uint16_t value = static_cast<uint16_t>(high | static_cast<uint8_t>(chars[i]));
    StoreCell(VideoSegment, static_cast<uint16_t>(cell * 2), value);
  }
}
