#include "platform/host/terminal/presenter.h"

#include <signal.h>
#include <stdio.h>

#include "platform/host/terminal/emulated_pc.h"
#include "platform/host/terminal/frame_encoder.h"
#include "platform/host/terminal/monotonic_clock.h"
#include "platform/host/terminal/tty_device.h"
#include "platform/host/host.h"
#include "platform/shared/frame_timer.h"

namespace terminal {
namespace {

FrameState frame;
bool bce = true;
constexpr size_t kModesRoom = 128;
char bytes[kModesRoom + 1 + FrameBytesBound(kMaxScreenRows)];  // modes, a bell, the frame
volatile sig_atomic_t redraw = 1;
frame_timer::FrameTimer timer;
unsigned long bytesSent = 0;

bool tooSmall = false;  // the size message shows instead of the frame

// In place of the frame while the terminal is too small for it: the message, its words
// wrapped to the width, since wrapping is off.
void ShowSizeMessage(int rows, int columns) {
  char text[200];
  int length = SizeMessage(text, sizeof text, rows, columns);
  OutputBuffer out;
  out.Bytes = bytes;
  out.Capacity = sizeof bytes;
  out.Put("\x1b[0m\x1b[H\x1b[2J");
  int row = 1;
  for (int at = 0; at < length && row <= rows;) {
    while (at < length && text[at] == ' ') ++at;
    int end = at + columns < length ? at + columns : length;
    if (end < length) {
      int space = end;
      while (space > at && text[space] != ' ') --space;
      if (space > at) end = space;
    }
    out.Put("\x1b[");
    out.PutNumber(static_cast<unsigned>(row));
    out.Put(";1H");
    out.Put(text + at, static_cast<size_t>(end - at));
    at = end;
    ++row;
  }
  WriteAll(TtyFd, bytes, out.Length);
  bytesSent += out.Length;
}

uint32_t Now() { return static_cast<uint32_t>(MonotonicMs()); }

CursorView Cursor() {
  CursorView c;
  uint8_t start = Pc.CursorStart, end = Pc.CursorEnd;
  // Bit 5 switches the cursor off; so does a start line below the end line on a VGA.
  c.Visible = (start & 0x20) == 0 && (start & 0x1F) <= (end & 0x1F);
  c.Row = Pc.CursorRow[0];
  c.Column = Pc.CursorColumn[0];
  return c;
}

}  // namespace

void StartPresenter(bool erasesWithBackground, bool reverseAtCursor) {
  bce = erasesWithBackground;
  frame.ReverseAtCursor = reverseAtCursor;
  redraw = 1;
  frame_timer::FrameSent(timer, Now());
}

bool Present() {
  frame_timer::FrameSent(timer, Now());
  if (!TerminalActive()) return false;
  if (redraw) {
    redraw = 0;
    int rows = 25, columns = 80;
    TtySize(rows, columns);
    tooSmall = columns < kNeededColumns || rows < kNeededRows;
    if (tooSmall) {
      ShowSizeMessage(rows, columns);
      return true;
    }
    ResetFrame(frame, MonoMode(), bce, rows, columns);
    Pc.ScreenChanged = true;
  }
  if (tooSmall) return false;  // the whole frame once it fits again
  if (frame.Mono != MonoMode()) {
    ResetFrame(frame, MonoMode(), bce, frame.TermRows, frame.TermColumns);
    Pc.ScreenChanged = true;
  }
  size_t modes = TakePendingModes(bytes, kModesRoom);
  if (!Pc.ScreenChanged && !Pc.BellPending && modes == 0) return false;
  OutputBuffer out;
  out.Bytes = bytes;
  out.Capacity = sizeof bytes;
  out.Length = modes;
  if (Pc.BellPending) out.Put('\a');
  Pc.BellPending = false;
  EncodeFrame(frame, ScreenCells(), Pc.Rows, Cursor(), out);
  Pc.ScreenChanged = false;
  if (out.Overflowed) {  // cannot happen with the buffer's bound; start over if it does
    redraw = 1;
    Pc.ScreenChanged = true;
  }
  WriteAll(TtyFd, bytes, out.Length);
  bytesSent += out.Length;
  return true;
}

void PresentIfDue() {
  if (frame_timer::StoreLooks(timer)) PresentWhenLate();
}

void RedrawEverything() { redraw = 1; }

int SizeMessage(char* out, size_t room, int rows, int columns) {
  int n = snprintf(out, room,
                   "nameconv: the terminal must be at least %d columns by %d rows; it is %d by %d",
                   kNeededColumns, kNeededRows, columns, rows);
  return n < 0 ? 0 : n >= static_cast<int>(room) ? static_cast<int>(room) - 1 : n;
}

void PresentWhenLate() {
  if (frame_timer::FrameDue(timer, Now())) Present();
}

unsigned long FrameBytesSent() { return bytesSent; }

}  // namespace terminal

void host::DuringLongWork() { terminal::PresentWhenLate(); }
