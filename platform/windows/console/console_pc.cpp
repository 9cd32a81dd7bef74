#include "platform/windows/console/console_pc.h"

#include "platform/windows/win32.h"

#include <cstdio>
#include <cstdlib>

#include "platform/shared/cp437.h"
#include "platform/shared/frame_timer.h"
#include "platform/windows/console/attributes.h"
#include "platform/windows/console/changed_cells.h"
#include "platform/windows/console/key_records.h"
#include "platform/windows/windows_backend.h"

namespace wincon {

ConsolePc Pc;
MouseDriver Mouse;
InputPolls Polls;

namespace {

constexpr int kNeededColumns = 80;
constexpr int kNeededRows = 10;

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE oldOutput = INVALID_HANDLE_VALUE;  // the screen buffer active at start-up
HANDLE screen = INVALID_HANDLE_VALUE;     // ours
DWORD oldInputMode = 0, oldOutputMode = 0;
bool mono = false;
int bufferColumns = kColumns;
volatile LONG taken = 0;   // the console is ours
volatile LONG handlerBreaks = 0;  // Ctrl-C and Ctrl-Break through the control handler
HANDLE handlerEvent = nullptr;    // set with each of them: a wait for input ends
bool breakFlag = false;
unsigned idleLooks = 0;  // polls in a row that found nothing new

// What the console shows: one cell per position, character low byte, attribute high.
uint16_t shown[kMaxRows * kColumns];
bool shownValid = false;
uint8_t shownCursorRow = 0xFF, shownCursorColumn = 0xFF, shownCursorStart = 0xFF;
frame_timer::FrameTimer timer;

uint16_t keys[64];
unsigned keyHead = 0, keyCount = 0;

uint32_t Now() { return static_cast<uint32_t>(GetTickCount64()); }

const uint8_t* ScreenCells() { return Pc.VideoMemory + (Pc.Mode == 7 ? 0 : 0x8000); }

// Every cell of the colour page in this colour: the blank screen the program starts on.
void FillScreenAttribute(uint8_t attribute) {
  for (uint32_t i = 0x8001; i < 0x10000; i += 2) Pc.VideoMemory[i] = attribute;
}

void QueueKey(uint16_t key) {
  if (keyCount == sizeof keys / sizeof keys[0]) return;  // as the BIOS: a full buffer drops it
  keys[(keyHead + keyCount++) % (sizeof keys / sizeof keys[0])] = key;
}

BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedIncrement(&handlerBreaks);
    if (handlerEvent) SetEvent(handlerEvent);
    return TRUE;
  }
  // The window is closing, or the session ends: leave the files and the console as they were.
  windows::AbandonPendingReplacements();
  RestoreConsole();
  return FALSE;
}

void WriteError(const char* text) {
  DWORD n;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(strlen(text)), &n, nullptr);
}

void ShowCursor() {
  uint8_t row = Pc.CursorRow[0], column = Pc.CursorColumn[0];
  if (row == shownCursorRow && column == shownCursorColumn && Pc.CursorStart == shownCursorStart)
    return;
  CONSOLE_CURSOR_INFO info;
  bool hidden = (Pc.CursorStart & 0x20) || row >= Pc.Rows || column >= kColumns;
  int lines = (Pc.CursorEnd & 0x1F) - (Pc.CursorStart & 0x1F) + 1;
  int cellLines = Pc.Mode == 7 ? 14 : 8;
  info.dwSize = static_cast<DWORD>(lines <= 0 ? 100 : lines * 100 / cellLines);
  if (info.dwSize < 1) info.dwSize = 1;
  if (info.dwSize > 100) info.dwSize = 100;
  info.bVisible = !hidden;
  // Hidden, it keeps the size it has: a console that is told a new size as it hides the
  // cursor may leave a caret of that size blinking (wine's does).
  CONSOLE_CURSOR_INFO now;
  if (hidden && GetConsoleCursorInfo(screen, &now)) info.dwSize = now.dwSize;
  if (!hidden) SetConsoleCursorPosition(screen, COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)});
  SetConsoleCursorInfo(screen, &info);
  shownCursorRow = row;
  shownCursorColumn = column;
  shownCursorStart = Pc.CursorStart;
}

}  // namespace

int StartConsole() {
  input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
  oldOutput = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (input == INVALID_HANDLE_VALUE || oldOutput == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input, &oldInputMode) || !GetConsoleScreenBufferInfo(oldOutput, &info)) {
    WriteError("nameconv: no console to run in\n");
    return 1;
  }
  GetConsoleMode(oldOutput, &oldOutputMode);
  int columns = info.srWindow.Right - info.srWindow.Left + 1;
  int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns < kNeededColumns || rows < kNeededRows) {
    char message[200];
    snprintf(message, sizeof message,
             "nameconv: the console must be at least %d columns by %d rows; it is %d by %d\n",
             kNeededColumns, kNeededRows, columns, rows);
    WriteError(message);
    return 1;
  }
  if (rows > kMaxRows) rows = kMaxRows;
  const char* noColor = getenv("NO_COLOR");
  mono = noColor && noColor[0] != '\0';
  Pc.Rows = static_cast<uint8_t>(rows);
  video_memory::ResetVideo(Pc, mono ? 7 : 3);
  if (!mono) {
    // As a PC's screen after the prompt: its colour is that of the cell under the
    // console's cursor, which the program takes as its own colour.
    WORD attribute = info.wAttributes;
    DWORD n = 0;
    WORD underCursor;
    if (ReadConsoleOutputAttribute(oldOutput, &underCursor, 1, info.dwCursorPosition, &n) && n == 1)
      attribute = underCursor;
    FillScreenAttribute(static_cast<uint8_t>(attribute & 0xFF));
  }
  mouse_driver::ResetMouse(Mouse, rows);

  screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) {
    WriteError("nameconv: the console cannot be set up\n");
    return 1;
  }
  bufferColumns = columns;
  handlerEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleScreenBufferSize(screen, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
  SetConsoleCtrlHandler(OnControl, TRUE);
  SetConsoleActiveScreenBuffer(screen);
  InterlockedExchange(&taken, 1);
  // Mouse records, no quick-edit (it would swallow the clicks), Ctrl-C as a key.
  SetConsoleMode(input, ENABLE_EXTENDED_FLAGS | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
  SetConsoleMode(screen, ENABLE_PROCESSED_OUTPUT);
  RedrawEverything();
  return 0;
}

void RestoreConsole() {
  if (InterlockedExchange(&taken, 0) == 0) return;
  SetConsoleActiveScreenBuffer(oldOutput);
  SetConsoleMode(input, oldInputMode | ENABLE_EXTENDED_FLAGS);
  SetConsoleMode(oldOutput, oldOutputMode);
  CloseHandle(screen);
  screen = INVALID_HANDLE_VALUE;
}

void RedrawEverything() {
  shownValid = false;
  shownCursorRow = shownCursorColumn = shownCursorStart = 0xFF;
  Pc.ScreenChanged = true;
}

bool Present() {
  frame_timer::FrameSent(timer, Now());
  if (taken && Pc.BellPending) {
    DWORD n;
    WriteConsoleW(screen, L"\a", 1, &n, nullptr);  // processed output: the bell, no cell
  }
  Pc.BellPending = false;
  if (!taken || !Pc.ScreenChanged) return false;
  Pc.ScreenChanged = false;
  const uint8_t* cells = ScreenCells();
  CHAR_INFO line[kColumns];
  for (int row = 0; row < Pc.Rows; ++row) {
    const uint8_t* at = cells + row * kColumns * 2;
    uint16_t* was = shown + row * kColumns;
    int first, last;
    if (!ChangedSpan(at, shownValid ? was : nullptr, kColumns, first, last)) continue;
    for (int c = first; c <= last; ++c) {
      bool hidden;
      line[c - first].Attributes = ConsoleAttribute(at[c * 2 + 1], Pc.Mode == 7, hidden);
      line[c - first].Char.UnicodeChar = static_cast<WCHAR>(terminal::Cp437Glyph(hidden ? ' ' : at[c * 2]));
      was[c] = static_cast<uint16_t>(at[c * 2] | at[c * 2 + 1] << 8);
    }
    SMALL_RECT rect{static_cast<SHORT>(first), static_cast<SHORT>(row), static_cast<SHORT>(last),
                    static_cast<SHORT>(row)};
    WriteConsoleOutputW(screen, line, COORD{static_cast<SHORT>(last - first + 1), 1}, COORD{0, 0}, &rect);
  }
  if (!shownValid && bufferColumns > kColumns) {
    // A window wider than the PC's screen: the rest stays blank.
    DWORD n;
    for (int row = 0; row < Pc.Rows; ++row)
      FillConsoleOutputAttribute(screen, 0x07, static_cast<DWORD>(bufferColumns - kColumns),
                                 COORD{kColumns, static_cast<SHORT>(row)}, &n);
  }
  shownValid = true;
  ShowCursor();
  return true;
}

void PresentIfDue() {
  if (frame_timer::StoreLooks(timer)) PresentWhenLate();
}

void PresentWhenLate() {
  if (frame_timer::FrameDue(timer, Now())) Present();
}

// A break through the handler also puts Ctrl-C's key in the buffer, so that a wait for a
// key returns and the reader notices the break.
void TakeHandlerBreak() {
  if (InterlockedExchange(&handlerBreaks, 0) == 0) return;
  breakFlag = true;
  QueueKey(0x2E03);
  idleLooks = 0;
}

void PumpInput(uint32_t timeoutMs) {
  ++Polls.Count;
  if (timeoutMs == 0) ++Polls.WithoutWait;
  Polls.LastTimeoutMs = timeoutMs;
  TakeHandlerBreak();
  if (input == INVALID_HANDLE_VALUE) return;
  if (handlerBreaks) timeoutMs = 0;
  if (Pc.ScreenChanged && timeoutMs > 0) PresentWhenLate();
  if (Pc.ScreenChanged && timeoutMs > 0) {
    // Drawn since the last frame: wake no later than the frame is due.
    uint32_t left = frame_timer::MsUntilDue(timer, Now());
    if (left < timeoutMs) timeoutMs = left;
  }
  HANDLE waitables[2] = {input, handlerEvent};
  DWORD waited = WaitForMultipleObjects(handlerEvent ? 2 : 1, waitables, FALSE, timeoutMs);
  TakeHandlerBreak();
  if (waited != WAIT_OBJECT_0) return;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0) return;
    INPUT_RECORD records[32];
    DWORD got = 0;
    if (!ReadConsoleInputW(input, records, 32, &got) || got == 0) return;
    TakeInputRecords(records, got);
  }
}

void TakeInputRecords(const INPUT_RECORD* records, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    const INPUT_RECORD& r = records[i];
    if (r.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      KeyRecord kr{k.bKeyDown != 0, k.wVirtualKeyCode, k.wVirtualScanCode, k.uChar.UnicodeChar,
                   k.dwControlKeyState};
      uint16_t key;
      KeyKind kind = TranslateKeyRecord(kr, key);
      if (kind == KeyKind::Break) breakFlag = true;
      if (kind == KeyKind::Nothing) continue;
      for (WORD n = 0; n < (k.wRepeatCount ? k.wRepeatCount : 1); ++n) QueueKey(key);
      idleLooks = 0;
    } else if (r.EventType == MOUSE_EVENT) {
      const MOUSE_EVENT_RECORD& m = r.Event.MouseEvent;
      ApplyMouseRecord(Mouse, MouseRecord{m.dwMousePosition.X, m.dwMousePosition.Y, m.dwButtonState, m.dwEventFlags},
                       Now());
      idleLooks = 0;
    }
  }
}

uint32_t IdleTimeoutMs() {
  if (idleLooks < kBusyLooks) {
    ++idleLooks;
    return 0;
  }
  return kIdleWaitMs;
}

void NoteActivity() { idleLooks = 0; }

bool KeyQueued() { return keyCount > 0; }

uint16_t TakeKey() {
  uint16_t key = keys[keyHead];
  keyHead = (keyHead + 1) % (sizeof keys / sizeof keys[0]);
  --keyCount;
  return key;
}

bool TakeBreak() {
  TakeHandlerBreak();
  bool was = breakFlag;
  breakFlag = false;
  return was;
}

}  // namespace wincon
