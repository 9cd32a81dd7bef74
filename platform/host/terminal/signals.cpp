#include "platform/host/terminal/signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/host/terminal/input_pump.h"
#include "platform/host/terminal/presenter.h"
#include "platform/host/terminal/tty_device.h"
#include "platform/host/terminal/wakeup.h"

namespace terminal {
namespace {

// Every signal whose default action ends the program (SIGINT, SIGPIPE and SIGKILL aside):
// the terminal and the files are put right first, then the signal does what it would have
// done. The real-time signals are added at run time.
constexpr int kEnding[] = {
    SIGTERM, SIGHUP,  SIGQUIT,   SIGSEGV, SIGABRT, SIGBUS,  SIGILL,  SIGFPE, SIGSYS,
    SIGXCPU, SIGXFSZ, SIGALRM,   SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGTRAP,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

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

// A signal that others send, which the program was started with ignored (nohup, a
// shell's background job), stays ignored: it does not end the program. A fault ends it
// ignored or not, so its handler is always there.
bool StartedIgnored(int sig) {
  switch (sig) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGTRAP:
    case SIGSYS:
    case SIGABRT: return false;
    default: break;
  }
  struct sigaction old = {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void OnEndingSignal(int sig) {
  host::AbandonPendingReplacements();
  RestoreTerminal();
  Default(sig);
  raise(sig);  // pending until the handler returns, then it ends the program
}

// The handlers that return keep errno as they found it for the code they interrupted,
// and wake the program's wait, so that it acts at once.

void OnInterrupt(int) {
  NoteBreakSignal();
  Wake();
}

void OnResize(int) {
  RedrawEverything();
  Wake();
}

void OnStop(int) {
  int savedErrno = errno;
  SuspendTerminal();
  Default(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop takes effect here
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  Install(SIGTSTP, OnStop);
  // Continued: SIGCONT's handler, due once this one returns, takes the terminal again.
  // Without SIGCONT the stop was refused (a process group that no shell controls):
  // the program goes on, on its own terminal.
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) == 0 && !sigismember(&pending, SIGCONT) && TerminalContinued())
    RedrawEverything();
  Wake();
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  if (TerminalContinued()) RedrawEverything();
  Wake();
  errno = savedErrno;
}

}  // namespace

void StopAsInTheShell() { raise(SIGTSTP); }

void InstallSignalHandlers() {
  stack_t alternate = {};
  alternate.ss_sp = handlerStack;
  alternate.ss_size = sizeof handlerStack;
  sigaltstack(&alternate, nullptr);
  for (int sig : kEnding)
    if (!StartedIgnored(sig)) Install(sig, OnEndingSignal);
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    if (!StartedIgnored(sig)) Install(sig, OnEndingSignal);
#endif
  StartWakeup();
  Install(SIGINT, OnInterrupt);
  Install(SIGWINCH, OnResize);
  if (!StartedIgnored(SIGTSTP)) Install(SIGTSTP, OnStop);  // ignored: Ctrl-Z does nothing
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
