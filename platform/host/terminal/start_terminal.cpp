// host::StartTerminal: the terminal checked and taken over, the emulated PC powered on.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/host/terminal/emulated_pc.h"
#include "platform/host/terminal/frame_encoder.h"
#include "platform/host/terminal/input_pump.h"
#include "platform/host/terminal/presenter.h"
#include "platform/host/terminal/signals.h"
#include "platform/host/terminal/terminal_traits.h"
#include "platform/host/terminal/tty_device.h"

namespace {

constexpr int kNeededColumns = 80;
constexpr int kNeededRows = 10;

int Refuse(const char* message) {
  terminal::WriteAll(STDERR_FILENO, message, __builtin_strlen(message));
  return 1;
}

}  // namespace

namespace host {

int StartTerminal() {
  char message[200];
  const char* reason = "";
  if (!terminal::OpenTty(reason)) {
    snprintf(message, sizeof message, "nameconv: no terminal to run in (/dev/tty: %s)\n", reason);
    return Refuse(message);
  }
  int rows = 25, columns = 80;  // a terminal that cannot tell its size is taken as a PC's
  terminal::TtySize(rows, columns);
  if (columns < kNeededColumns || rows < kNeededRows) {
    snprintf(message, sizeof message,
             "nameconv: the terminal must be at least %d columns by %d rows; it is %d by %d\n",
             kNeededColumns, kNeededRows, columns, rows);
    return Refuse(message);
  }
  if (rows > terminal::kMaxScreenRows) rows = terminal::kMaxScreenRows;

  terminal::TerminalTraits traits =
      terminal::ReadTraits(getenv("TERM"), getenv("NO_COLOR"), getenv("STY"), getenv("TMUX"));
  terminal::StartPc(traits.Mono, static_cast<uint8_t>(rows));
  terminal::ResetMouse(terminal::Mouse, rows);
  terminal::InstallSignalHandlers();
  if (!terminal::EnterProgramModes()) return Refuse("nameconv: the terminal cannot be set up\n");
  terminal::StartPresenter(traits.Bce);
  return 0;
}

}  // namespace host
