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
// The wait under way reads the mouse as well as keys: the picker's. Pasted keys are
// dropped until a key is taken.
void NoteMouseWait();

// Ctrl-C typed, or SIGINT, since last asked; clears it.
bool TakeBreak();
// Whether TakeBreak ever answered true.
bool BreakEverTaken();

// Async-signal-safe: SIGINT counts as Ctrl-Break.
void NoteBreakSignal();

// The program polls as a DOS program does, again and again. Once it has asked this many
// times in a row with nothing new (no input, no frame to send), a poll sleeps in one
// wait until input, a signal or kIdleWaitMs: an idle program wakes once a second, and a
// key or a mouse report is still taken at once.
constexpr unsigned kBusyLooks = 4;
constexpr int kIdleWaitMs = 1000;
// How often a program continued in the background looks whether `fg` brought it back.
constexpr int kForegroundLookMs = 100;

// How long the next poll of the program's wait loops may sleep: nothing while it is busy,
// kIdleWaitMs once it keeps asking with nothing new.
int IdleTimeoutMs();
// Something happened (a key taken, a frame sent): the next polls do not sleep.
void NoteActivity();

}  // namespace terminal
