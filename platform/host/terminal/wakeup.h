// A pipe that a signal handler writes to, so that a wait in poll() ends at once for a
// signal that came at any moment, even just before the wait began.
#pragma once

namespace terminal {

// Opens the pipe (non-blocking, closed on exec). False when it cannot be had: waits then
// rely on the signal interrupting them, and on their time limit.
bool StartWakeup();

// The end to poll for POLLIN; -1 without a pipe.
int WakeupFd();

// Async-signal-safe: makes the next or the current wait end.
void Wake();

// Reads away what Wake wrote.
void TakeWakeups();

}  // namespace terminal
