// Frames: the emulated screen sent to the terminal, only what changed, one write each.
#pragma once
#include <cstddef>

namespace terminal {

// The least terminal the program's screen fits in.
constexpr int kNeededColumns = 80;
constexpr int kNeededRows = 10;

// "nameconv: the terminal must be at least ..." with both sizes, into out (NUL-ended,
// without a line end); its length.
int SizeMessage(char* out, size_t room, int rows, int columns);

// Begins with nothing known of what the terminal shows.
// reverseAtCursor: the cell under the cursor goes out reversed (FrameState).
void StartPresenter(bool bce, bool reverseAtCursor);

// Sends the frame now, when anything changed (at every wait of the program); true when
// it sent one.
bool Present();

// During long work: sends the frame when the last one is 50 ms old or more.
void PresentIfDue();

// During long work without cell writes: sends the frame when the last one is 50 ms old.
void PresentWhenLate();

// Async-signal-safe: the terminal changed size or came back from a stop; the next frame
// erases it and draws everything.
void RedrawEverything();

// Bytes sent in frames so far (for measurements).
unsigned long FrameBytesSent();

}  // namespace terminal
