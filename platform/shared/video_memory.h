// The video side of an emulated PC: the memory of both text adapters, the video mode
// and the cursor, and the video group of machine.h over them. A backend owns one
// VideoPc, shows it, and redraws or presents around these calls.
#pragma once
#include <cstdint>

namespace video_memory {

// Physical B0000h to C7FFFh: every offset of segments B000h and B800h, overlapping as on
// a PC (B000:8000 is B800:0000).
constexpr uint32_t kVideoBase = 0xB0000;
constexpr uint32_t kVideoSize = 0x18000;

struct VideoPc {
  uint8_t VideoMemory[kVideoSize];
  uint8_t Mode = 3;
  uint8_t Rows = 25;  // text rows, from the screen's height at start-up
  uint8_t CursorRow[8] = {};
  uint8_t CursorColumn[8] = {};
  uint8_t CursorStart = 0x06;  // CH as last set (bit 5: off)
  uint8_t CursorEnd = 0x07;
  bool ScreenChanged = true;  // a visible cell or the cursor changed since the last frame
};

// As the BIOS leaves a mode set: the mode's 32 KiB blank in grey on black (the rest as
// it was), the cursor at the top left of every page in the mode's usual shape.
void ResetVideo(VideoPc& pc, uint8_t mode);

// INT 10h AH=00h: bit 7 of the mode keeps video memory as it is. The caller redraws.
void SetVideoMode(VideoPc& pc, uint8_t mode);

void GetCursor(const VideoPc& pc, uint8_t page, uint8_t& row, uint8_t& column,
               uint8_t& startLine, uint8_t& endLine);
void SetCursorPosition(VideoPc& pc, uint8_t page, uint8_t row, uint8_t column);
void SetCursorType(VideoPc& pc, uint8_t startLine, uint8_t endLine);

// A VGA answers all three adapter questions.
constexpr uint8_t kVideoStateSize = 0x1C;
constexpr uint8_t kVideoAddressing = 0x12;
constexpr uint16_t kEgaInformation = 0x0003;  // colour, 256 KiB

// The 16-bit cell at segment:offset; 0xFFFF where no memory answers (the bus floats).
uint16_t ReadVideoCell(const VideoPc& pc, uint16_t segment, uint16_t offset);
// Stores the cell where there is memory; false where there is none.
bool WriteVideoCell(VideoPc& pc, uint16_t segment, uint16_t offset, uint16_t cell);

// Port 3DAh: a VGA has no snow; still, a program that polls the retrace bits must see
// them change.
uint8_t ReadCgaStatus();

// What a backend that links the video group of machine.h (nameconv_shared_video)
// gives it: its VideoPc, a full redraw after a mode set, and a frame during long work
// (when the last one is old enough).
VideoPc& EmulatedScreen();
void RedrawEverything();
void PresentIfDue();

}  // namespace video_memory
