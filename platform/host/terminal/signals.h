// Signals: every way out gives the terminal back and leaves a file being rewritten as it
// was; a resize redraws; a stop gives the terminal back until the program continues.
#pragma once

namespace terminal {

void InstallSignalHandlers();

// The suspend key typed: the program stops as for SIGTSTP from the shell, the terminal
// given back until it continues in the foreground.
void StopAsInTheShell();

// The terminal has gone away (hang-up): the same end as SIGHUP.
[[noreturn]] void TerminalLost();

}  // namespace terminal
