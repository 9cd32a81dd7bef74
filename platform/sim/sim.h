// The scripted PC for tests: video memory, cursor, a script of keys and mouse steps,
// a fake clock, a heap budget and an in-memory DOS disk. Tests set it up, run a piece
// of the program or all of it, and read back the cells, files and exit code.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// ---- Whole machine ----------------------------------------------------------

// A fresh machine: a VGA in mode 3 with 25 rows, a blank screen (spaces on 07h), the
// cursor at the top left with shape (6, 7), no mouse, an empty script, clock at 0,
// heap budget 1 MiB, and a disk with an empty root folder C:\ as current directory.
void Reset();

// Thrown into the program when the script cannot answer what the program waits for.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RunResult {
  bool Ended = false;          // the program ended through EndProgram
  int ExitCode = -1;           // its exit code
  std::string StandardOutput;  // what it wrote to standard output (the error report)
};

// Runs body (the whole program or one operation) until it returns or ends the program.
// A script that cannot answer the program throws ScriptExhausted out of Run, which fails
// the test; a test that expects the program to keep waiting uses EXPECT_THROW.
RunResult Run(const std::function<void()>& body);

// ---- Video --------------------------------------------------------------------

enum class Adapter { Cga, Ega, Vga, Monochrome };
// Sets how the three adapter questions are answered; Monochrome also sets mode 7.
void SetAdapter(Adapter adapter);
void SetVideoMode(uint8_t mode);
uint8_t VideoMode();
// Number of SetVideoMode calls the program made.
int VideoModeSets();
// The answer DL to the font query; 0 leaves DL as the program preset it.
void SetFontRowsAnswer(uint8_t dl);

// Video memory: 64 KiB from B000:0000, so B000:8000 is B800:0000 as on a PC.
uint16_t Cell(uint16_t segment, uint16_t offset);
void SetCell(uint16_t segment, uint16_t offset, uint16_t cell);
// The cell at a 1-based column and row of the text screen of the current mode.
uint8_t CharAt(int column, int row);
uint8_t AttrAt(int column, int row);
// count characters from (column, row), or the whole row of 80 when count is 0.
std::string TextAt(int column, int row, int count = 0);
// Fills the current mode's screen with one character and attribute.
void FillScreen(uint8_t ch, uint8_t attr);
// Cell stores the program made since the last reset of the counter.
uint64_t CellWrites();
void ResetCellWrites();

// The CGA status port answers these values in order, then keeps answering the last.
void SetCgaStatusSequence(const std::vector<uint8_t>& values);
// Log of port reads, interrupt switches and video memory accesses, in order:
// "in=XX", "cli", "sti", "load", "store". Recorded only while enabled.
void RecordAccessLog(bool on);
const std::vector<std::string>& AccessLog();
// Interrupts are currently disabled.
bool InterruptsDisabled();

// ---- Cursor -------------------------------------------------------------------

// Cursor of page 0: 1-based column and row; raw CH/CL shape.
void SetCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetCursorShapeRaw(uint8_t ch, uint8_t cl);
uint8_t CursorStart();  // CH as the program last set it
uint8_t CursorEnd();    // CL

// ---- Keyboard and mouse script --------------------------------------------------

// A BIOS key: AL character, AH scan code.
uint16_t Key(char c);             // an ordinary character (scan code 0 is fine for tests)
uint16_t Extended(uint8_t scan);  // an extended key: AL 0, AH scan
inline constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kHome = 0x47,
                         kEnd = 0x4F, kPgUp = 0x49, kPgDn = 0x51, kCtrlHome = 0x77,
                         kCtrlEnd = 0x75, kF1 = 0x3B;

// Appends to the script, which is played in order: keys go to the keyboard buffer
// only when they reach the head, a mouse step is taken by the next mouse state read.
void TypeKey(uint16_t biosKey);
void TypeKeys(const std::vector<uint16_t>& keys);
void TypeText(const std::string& text);  // each byte an ordinary key; "\r" is Enter
// Ctrl-Break: sets the break flag when it reaches the head of the script.
void PressBreak();

// Mouse driver: installed (vector offset non-zero) and answering the reset.
void SetMouseInstalled(bool vectorSet, bool resetAnswers = true);
// One mouse step: move the pointer by (dx, dy) pixels and set the buttons (bit 0
// left, bit 1 right); a button going down counts a press.
void MouseStep(int dx, int dy, uint16_t buttons);
// Pointer position in driver pixels.
int MouseX();
int MouseY();
// Steps and keys still waiting in the script.
size_t ScriptLeft();
// Keyboard polls without a key (and without anything the program could still take)
// after which the run stops with ScriptExhausted.
void SetIdlePollLimit(uint64_t polls);

// ---- Clock and sound --------------------------------------------------------------

// Milliseconds since Reset; advanced by waits, and by 1 ms every 1000 keyboard polls.
uint64_t Now();
// Every tone switch, in order: the frequency, or 0 for off.
const std::vector<int>& Tones();

// ---- Heap -------------------------------------------------------------------------

void SetHeapBudget(uint32_t bytes);
uint32_t HeapInUse();
int HeapBlocksInUse();
// HeapMaxAvail calls so far.
int HeapMaxAvailCalls();

// ---- Disk -------------------------------------------------------------------------

// Packed DOS date and time from their parts.
uint16_t DosDate(int year, int month, int day);
uint16_t DosTime(int hours, int minutes, int seconds);

// Paths are DOS paths on drive C:, absolute ("C:\SUB\94A.DAT" or "\SUB\94A.DAT").
// Names are stored as given; lookups compare them without regard to case.
void AddFolder(const std::string& path, uint8_t attribute = 0x10);
void AddFile(const std::string& path, const std::string& content, uint8_t attribute = 0x20,
             uint16_t date = 0x2A21, uint16_t time = 0x6000);
// A file with a size in its directory entry but no content (for listings only).
void AddListedFile(const std::string& path, uint32_t size, uint8_t attribute = 0x20,
                   uint16_t date = 0x2A21, uint16_t time = 0x6000);
bool Exists(const std::string& path);
std::string FileContent(const std::string& path);
uint8_t Attributes(const std::string& path);
// Entries come back from a search in the order they were added; a test may set
// another order by naming every entry of the folder.
void SetSearchOrder(const std::string& folder, const std::vector<std::string>& names);
// Current directory of drive C: ("C:\" or "C:\SUB").
void SetCurrentDirectory(const std::string& path);
// The current directory of C: cannot be read (function 47h fails with error 15).
void FailCurrentDirectory(bool fail);
// Another drive (letter 'A'..'Z') whose current directory reads as given, or fails.
void AddDrive(char letter, const std::string& currentDirectory, bool readable = true);
// Handles open now (beyond the five standard ones).
int OpenHandles();
// Open files allowed at once (beyond the standard ones); more gives error 4.
void SetHandleLimit(int handles);

// Injected failures, each for one path (compared without regard to case).
// deviceCode >= 0 fails the call through the critical-error handler (error 83).
void FailOpen(const std::string& path, uint16_t dosError, int deviceCode = -1);
void FailCreate(const std::string& path, uint16_t dosError, int deviceCode = -1);
// Writes to the file take only this many bytes in all; later writes take none.
void ShortWriteAfter(const std::string& path, uint32_t bytes);
// The first read of the file fails with this error.
void FailRead(const std::string& path, uint16_t dosError, int deviceCode = -1);
// Closing the file after writing fails; the new content does not replace the old.
void FailClose(const std::string& path, uint16_t dosError, int deviceCode = -1);

}  // namespace sim
