// The picker's program-wide settings, filled once at start-up, and its memory flag.
#pragma once
#include <cstdint>

struct PickerSettings {
  uint8_t LeftColumn;       // 0 or above 80: centred
  uint8_t TopRow;           // 0 or above ScreenRows - 2: row 5
  uint8_t RowsPerPage;      // taken when 1..23, otherwise 8
  uint8_t AttrMask;         // DOS attribute mask of the listing (bits of 0x37 count)
  uint8_t FrameStyle;
  uint8_t FrameFg;
  uint8_t FrameBg;
  uint8_t TitleFg;
  uint8_t ListBg;
  uint8_t FileFg;
  uint8_t DirFg;
  uint8_t HighlightFg;
  uint8_t HighlightBg;
  uint8_t AllowEscape;      // Esc and the right button cancel
  uint8_t StartFull;        // each call starts in the full form
  uint8_t BriefColumns;     // 1..5 entries per row in the brief form
  uint8_t HeaderBand;       // four rows above the list
  uint8_t RestoreScreen;    // the saved screen comes back at the end
  uint8_t AllowFormToggle;  // Space switches the form
  uint8_t ListOrder;        // 1: as read; otherwise reversed
  uint8_t ShowDirs;         // list subdirectories
  uint8_t PickDirs;         // Enter on a directory returns it
};

extern PickerSettings Picker;

// Set when a block for the saved screen or an entry cannot be had; cleared by PickFile.
extern bool OutOfMemory;

// Every setting to its default; colours by screen type (monochrome at 0xB000).
void SetPickerDefaults();
