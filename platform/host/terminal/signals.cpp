#include "platform/host/terminal/signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/host/terminal/input_pump.h"
#include "platform/host/terminal/presenter.h"
#include "platform/host/terminal/tty_device.h"

namespace terminal {
namespace {

// Signals that end the program: the terminal and the files are put right first, then the
// signal does what it would have done.
constexpr int kEnding[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,  SIGILL,   SIGFPE,
                           SIGSYS,  SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM};

// A stack of its own for the handlers: a stack overflow must still give the terminal back.
alignas(16) char handlerStack[64 * 1024];

void Install(int sig, void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);  // no handler runs inside another
  sa.sa_flags = SA_RESTART | SA_ONSTACK;
  sigaction(sig, &sa, nullptr);
}

void Default(int sig) {
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

void OnEndingSignal(int sig) {
  host::AbandonPendingReplacements();
  RestoreTerminal();
  Default(sig);
  raise(sig);  // pending until the handler returns, then it ends the program
}

// The handlers that return keep errno as they found it for the code they interrupted.

void OnInterrupt(int) { NoteBreakSignal(); }

void OnResize(int) { RedrawEverything(); }

void OnStop(int) {
  int savedErrno = errno;
  SuspendTerminal();
  Default(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop takes effect here
  // Continued: SIGCONT's handler, due once this one returns, takes the terminal again.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  Install(SIGTSTP, OnStop);
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  if (TerminalContinued()) RedrawEverything();
  errno = savedErrno;
}

}  // namespace

void InstallSignalHandlers() {
  stack_t alternate = {};
  alternate.ss_sp = handlerStack;
  alternate.ss_size = sizeof handlerStack;
  sigaltstack(&alternate, nullptr);
  for (int sig : kEnding) Install(sig, OnEndingSignal);
  Install(SIGINT, OnInterrupt);
  Install(SIGWINCH, OnResize);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);  // a closed standard output is an error, not an end
}

void TerminalLost() {
  host::AbandonPendingReplacements();
  RestoreTerminal();
  Default(SIGHUP);
  raise(SIGHUP);
  _exit(129);  // SIGHUP was blocked or ignored: end all the same
}

}  // namespace terminal
