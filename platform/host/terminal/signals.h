// Signals: every way out gives the terminal back and leaves a file being rewritten as it
// was; a resize redraws; a stop gives the terminal back until the program continues.
#pragma once

namespace terminal {

void InstallSignalHandlers();

// The terminal has gone away (hang-up): the same end as SIGHUP.
[[noreturn]] void TerminalLost();

}  // namespace terminal
