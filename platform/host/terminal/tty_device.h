// The controlling terminal: opened once, switched to raw mode and the alternate screen,
// and given back exactly as it was on every way out.
#pragma once
#include <cstddef>

namespace terminal {

// The descriptor of /dev/tty, -1 before it is open.
extern int TtyFd;

// Opens /dev/tty for reading and writing. On failure, a reason for the message.
bool OpenTty(const char*& reason);

// The terminal's size now; false when it cannot be told.
bool TtySize(int& rows, int& columns);

// Saves the terminal's settings, sets raw mode, enters the alternate screen and switches
// automatic wrap off.
bool EnterProgramModes();

// The mouse reports of the driver: button, drag and any-motion tracking, SGR coordinates;
// switched on with the next frame.
void EnableMouseReporting();

// The mode sequences still to be sent, into out; they lead the next frame.
size_t TakePendingModes(char* out, size_t room);

// Writes all bytes to a descriptor, riding out interruptions; false when it gave up.
// Async-signal-safe.
bool WriteAll(int fd, const char* bytes, size_t count);

// Modes off, cursor shown, main screen back, late mouse reports read away, settings
// restored. Harmless when called again; async-signal-safe.
void RestoreTerminal();

// Before a stop: RestoreTerminal, remembering that the program takes the terminal again.
// Async-signal-safe.
void SuspendTerminal();

// After a continue: in the foreground, the program's settings and modes once more, and
// true when the caller must redraw the whole frame; in the background, the terminal is
// left to the shell. Async-signal-safe.
bool TerminalContinued();

// The program's modes are on (entered and not yet given back).
bool TerminalActive();

// Given back for a stop and continued in the background: the program looks now and then
// whether it is in the foreground again, since a shell's `fg` sends no SIGCONT to a job
// that is already running.
bool TerminalWaitsForForeground();

// When the terminal waits for the foreground and the program now has it: the program's
// settings and modes once more, and true (the caller redraws the whole frame).
bool TakeTerminalInForeground();

// Whether descriptor fd is this same terminal.
bool IsOurTerminal(int fd);

// The character that stops the program as in the shell (the terminal's "susp", Ctrl-Z as
// a rule); -1 when there is none.
int SuspendCharacter();

}  // namespace terminal
