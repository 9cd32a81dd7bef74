// What the two halves of the host backend ask of each other, and of main().
#pragma once

namespace host {

// Terminal half. Opens /dev/tty, checks its size, sets up the emulated screen and
// keyboard and the handlers of signals. On failure it has written a one-line message
// to standard error and returns the exit code (1); 0 when the terminal is ready.
int StartTerminal();

// Terminal half. Called by the folder half while it reads a large folder: sends the
// frame when the last one is 50 ms old, so that what was drawn before the work began
// (the "Reading files" note) shows while it goes on. Does nothing without a terminal.
void DuringLongWork();

// Folder half. Makes the current folder drive C:.
void StartFolder();

// Folder half. Why the last file that could not be converted was refused, said after the
// end with the other notes; the terminal half asks for it when the full-screen converter
// ends, whose problem line does not say.
void TellWhyNotConverted();

// Removes the temporary files of files created but not yet closed, so that the old
// files stay as they were. Async-signal-safe: the terminal half calls it from its
// signal handlers and from every way out of the program.
void AbandonPendingReplacements();

}  // namespace host
