// Program end on a terminal: the terminal given back, the report where the user sees it.
#include <stdlib.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/host/terminal/input_pump.h"
#include "platform/host/terminal/tty_device.h"
#include "platform/machine.h"

namespace machine {

void RestoreStartupState() { terminal::RestoreTerminal(); }

void WriteStandardOutput(const char* bytes, uint16_t count) {
  terminal::RestoreTerminal();  // the console is given up: write on the restored terminal
  bool outputIsTerminal = terminal::IsOurTerminal(STDOUT_FILENO);
  if (terminal::TtyFd >= 0 && !outputIsTerminal) terminal::WriteAll(terminal::TtyFd, bytes, count);
  terminal::WriteAll(STDOUT_FILENO, bytes, count);
}

void EndProgram(uint8_t code) {
  host::AbandonPendingReplacements();
  terminal::RestoreTerminal();
  host::TellWhyNotConverted();  // the problem line on the screen said only that
  // Ended by the break: the "^C" that the console showed went with the alternate screen.
  // Shown once more where the user sees it afterwards, as a shell shows it.
  if (code == 255 && terminal::BreakEverTaken() && terminal::TtyFd >= 0)
    terminal::WriteAll(terminal::TtyFd, "^C\r\n", 4);
  exit(code);
}

}  // namespace machine
