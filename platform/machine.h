// The PC as the program sees it: one typed function per BIOS, DOS or hardware service.
// A backend (host, sim, dos) provides every function; the one linked decides.
// Coordinates and registers are raw, exactly as the PC service takes or gives them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine {

// ---- Video ----------------------------------------------------------------

// INT 10h AH=0Fh: current video mode (AL) and active display page (BH).
void GetVideoMode(uint8_t& mode, uint8_t& page);
// INT 10h AH=00h: set video mode (mode 3: 80x25 colour text).
void SetVideoMode(uint8_t mode);
// INT 10h AH=03h: cursor of a page: DH row, DL column (0-based), CH/CL shape as stored.
void GetCursor(uint8_t page, uint8_t& row, uint8_t& column, uint8_t& startLine, uint8_t& endLine);
// INT 10h AH=02h: move the cursor of a page (0-based row and column).
void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column);
// INT 10h AH=01h: cursor shape, CH start line (bit 5: cursor off), CL end line.
void SetCursorType(uint8_t startLine, uint8_t endLine);
// INT 10h AX=1C00h, CX=0007h: video state buffer size; returns AL (1Ch on a VGA).
uint8_t QueryVideoStateSize();
// INT 10h AX=1200h, BL=32h: video addressing; returns AL (12h on VGA and MCGA).
uint8_t QueryVideoAddressing();
// INT 10h AH=12h, BL=10h: EGA information; takes CX preset, returns CX (unchanged: no EGA).
uint16_t QueryEgaInformation(uint16_t cx);
// INT 10h AX=1130h, BH=00h: font information; takes DL preset, returns DL (rows - 1).
uint8_t QueryFontRows(uint8_t dl);
// Load one 16-bit cell (character low byte, attribute high byte) at segment:offset.
uint16_t ReadVideoCell(uint16_t segment, uint16_t offset);
// Store one 16-bit cell at segment:offset of video memory.
void WriteVideoCell(uint16_t segment, uint16_t offset, uint16_t cell);
// IN AL,3DAh: CGA status (bit 0 display blanked, bit 3 vertical retrace).
uint8_t ReadCgaStatus();
// CLI.
void DisableInterrupts();
// STI.
void EnableInterrupts();

// ---- Keyboard -------------------------------------------------------------

// INT 16h AH=01h: a key is waiting in the keyboard buffer.
bool KeyWaiting();
// INT 16h AH=00h: take the next key; AL character (0 for extended keys), AH scan code.
uint16_t ReadKey();

// ---- Mouse driver ---------------------------------------------------------

// Word at 0000:00CC: offset of the INT 33h vector (0: no driver).
uint16_t MouseVectorOffset();
// INT 33h AX=0000h: reset the driver; returns AX (0: no mouse). Leaves the pointer hidden.
uint16_t MouseReset();
// INT 33h AX=0003h: BX buttons (bit 0 left, bit 1 right), CX x pixel, DX y pixel.
void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y);
// INT 33h AX=0004h: place the pointer at pixel (CX, DX).
void MouseSetPosition(uint16_t x, uint16_t y);
// INT 33h AX=0005h: presses of a button (BX 0 left, 1 right) since last asked; clears them.
uint16_t MouseButtonPresses(uint16_t button);

// ---- Time and sound -------------------------------------------------------

// Busy wait of n milliseconds (the runtime's delay, calibrated on the timer tick).
void WaitMilliseconds(uint16_t ms);
// Port 42h/43h/61h: PC speaker tone on at hz.
void ToneOn(uint16_t hz);
// Port 61h: PC speaker off.
void ToneOff();

// ---- Break ----------------------------------------------------------------

// INT 1Bh / INT 23h flag: Ctrl-Break or Ctrl-C was pressed since last asked (clears it).
bool BreakPressed();

// ---- DOS ------------------------------------------------------------------

// Every DOS call returns 0 on success or the DOS error code (2 file not found, 3 path
// not found, 4 too many open files, 5 access denied, 6 invalid handle, 15 invalid drive,
// 18 no more files, 83 failed through the critical-error handler).

// The DTA of find first / find next, in DOS's layout (43 bytes, packed), so that the
// DOS backend hands this very record to DOS.
struct __attribute__((packed)) SearchRecord {
  uint8_t Reserved[21];  // the search state, private to the backend
  uint8_t Attribute;     // 01h read-only, 02h hidden, 04h system, 10h directory, 20h archive
  uint16_t Time;         // bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
  uint16_t Date;         // bits 15-9 year - 1980, 8-5 month, 4-0 day
  uint32_t Size;
  char Name[13];         // 8.3 name, NUL-terminated
};
static_assert(sizeof(SearchRecord) == 43 && offsetof(SearchRecord, Attribute) == 21 &&
                  offsetof(SearchRecord, Time) == 22 && offsetof(SearchRecord, Date) == 24 &&
                  offsetof(SearchRecord, Size) == 26 && offsetof(SearchRecord, Name) == 30,
              "SearchRecord is DOS's DTA layout");

// INT 21h AH=19h: current drive (0 = A:, 2 = C:).
uint8_t CurrentDrive();
// INT 21h AH=47h: current directory of a drive (0 default, 1 A:, 3 C:) into a 64-byte
// buffer: no drive, no leading or trailing backslash, NUL-terminated.
uint16_t GetCurrentDirectory(uint8_t drive, char (&path)[64]);
// INT 21h AH=4Eh: first entry matching an ASCIIZ path with wildcards and an attribute.
uint16_t FindFirst(const char* path, uint8_t attribute, SearchRecord& record);
// INT 21h AH=4Fh: next entry of the search held in record.
uint16_t FindNext(SearchRecord& record);
// INT 21h AH=3Dh: open an existing file (access 0 read, 1 write, 2 both).
uint16_t OpenFile(const char* path, uint8_t access, uint16_t& handle);
// INT 21h AH=3Ch: create a file, cutting an existing one to length 0 (CX attribute).
uint16_t CreateFile(const char* path, uint16_t attribute, uint16_t& handle);
// INT 21h AH=3Fh: read up to count bytes; done 0 at the end of the file.
uint16_t ReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
// INT 21h AH=40h: write count bytes; done < count when the disk is full (not an error).
uint16_t WriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
// INT 21h AH=3Eh: close a handle.
uint16_t CloseFile(uint16_t handle);
// INT 21h AX=4400h: device information word of a handle (bit 7: character device).
uint16_t GetDeviceInformation(uint16_t handle, uint16_t& info);
// INT 24h handler's record: the device error code (0..31) of the last call that failed
// through it; returns false when none is pending. Clears it.
bool TakeDeviceError(uint8_t& code);

// ---- Heap -----------------------------------------------------------------

// Size in bytes of the largest block that can still be obtained.
uint32_t HeapMaxAvail();
// Obtain a block; callers check HeapMaxAvail first, so this never fails for them.
void* HeapObtain(uint32_t size);
// Release a block obtained with HeapObtain, with the size it was obtained with.
void HeapRelease(void* block, uint32_t size);

// ---- Program end ----------------------------------------------------------

// Put back what start-up changed (interrupt vectors; on a host, the terminal's modes).
// Called before the run-time error report is written; harmless when called twice.
void RestoreStartupState();
// INT 21h AH=40h, BX=1: bytes to standard output once the console is given up.
void WriteStandardOutput(const char* bytes, uint16_t count);
// INT 21h AH=4Ch: end the program with an exit code.
[[noreturn]] void EndProgram(uint8_t code);

}  // namespace machine
