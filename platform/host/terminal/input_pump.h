// Bytes from the terminal, decoded into the BIOS keyboard buffer, the mouse driver and
// the break flag.
#pragma once
#include <cstdint>

#include "platform/host/terminal/mouse_driver.h"

namespace terminal {

// An Esc alone is a key once the terminal has been silent this long after it.
constexpr int kEscTimeoutMs = 25;

extern MouseDriver Mouse;

// Reads what the terminal sent, waiting up to timeoutMs (0: not at all) for it, and
// decodes every complete event. Ends the program when the terminal has gone away.
void PumpInput(int timeoutMs);

bool KeyQueued();
uint16_t TakeKey();

// Ctrl-C typed, or SIGINT, since last asked; clears it.
bool TakeBreak();

// Async-signal-safe: SIGINT counts as Ctrl-Break.
void NoteBreakSignal();

// How long a poll of the program's wait loops may sleep: nothing while it is busy,
// a little once it keeps asking without anything happening.
int IdleTimeoutMs();
void NoteActivity();

}  // namespace terminal
