// host::StartTerminal: the terminal checked and taken over, the emulated PC powered on.
#include <poll.h>
#include <signal.h>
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

int Refuse(const char* message) {
  terminal::WriteAll(STDERR_FILENO, message, __builtin_strlen(message));
  return 1;
}

// Started in the background ("nameconv &"): the terminal is the shell's, and raw mode and
// the screen taken now would leave the shell's input to both. Stop as a read from it
// would, as often as the program is continued there (`bg`), until `fg` brings it to the
// front. A SIGTTIN that cannot stop it (ignored, held, or an orphaned group whose stops
// are dropped) leaves it to wait, a look every 200 ms.
void WaitForTheForeground() {
  struct sigaction now;
  sigset_t held;
  if (sigaction(SIGTTIN, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  if (sigprocmask(SIG_BLOCK, nullptr, &held) != 0 || sigismember(&held, SIGTTIN)) return;
  auto inFront = [] {
    pid_t owner = tcgetpgrp(terminal::TtyFd);
    return owner < 0 || owner == getpgrp();
  };
  while (!inFront()) {
    kill(0, SIGTTIN);
    if (!inFront()) poll(nullptr, 0, 200);
  }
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
  WaitForTheForeground();
  int rows = 25, columns = 80;  // a terminal that cannot tell its size is taken as a PC's
  terminal::TtySize(rows, columns);
  if (columns < terminal::kNeededColumns || rows < terminal::kNeededRows) {
    int n = terminal::SizeMessage(message, sizeof message - 1, rows, columns);
    message[n] = '\n';
    message[n + 1] = '\0';
    return Refuse(message);
  }
  if (rows > terminal::kMaxScreenRows) rows = terminal::kMaxScreenRows;

  terminal::TerminalTraits traits =
      terminal::ReadTraits(getenv("TERM"), getenv("NO_COLOR"), getenv("STY"), getenv("TMUX"));
  terminal::StartPc(traits.Mono, static_cast<uint8_t>(rows));
  terminal::ResetMouse(terminal::Mouse, rows);
  terminal::InstallSignalHandlers();
  if (!terminal::EnterProgramModes()) return Refuse("nameconv: the terminal cannot be set up\n");
  terminal::StartPresenter(traits.Bce, traits.CursorInDefaultColours);
  return 0;
}

}  // namespace host
