#include "platform/host/terminal/tty_device.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/terminal/monotonic_clock.h"

namespace terminal {

int TtyFd = -1;

namespace {

termios savedSettings;
bool haveSaved = false;
volatile sig_atomic_t active = 0;        // the program's modes are on
volatile sig_atomic_t mouseOn = 0;       // mouse reporting was switched on and not yet off
volatile sig_atomic_t mouseWanted = 0;   // the program uses the mouse (again after a stop)
volatile sig_atomic_t mousePending = 0;  // the mouse modes go out with the next frame
volatile sig_atomic_t screenSent = 0;    // the alternate screen was entered
volatile sig_atomic_t suspended = 0;     // given back for a stop: taken again in the foreground

// Alternate screen (saving the cursor), no automatic wrap: writing the last column of the
// bottom row must never scroll. xterm's "meta sends escape" saved and switched on: Alt
// keys then come Esc-prefixed, as the BIOS Alt codes, instead of as characters above 7Fh
// (Alt+d as "ä", Alt+` as "à") that the program would read as mouse codes.
// Bracketed paste on: a paste comes marked, and is not taken for typed keys.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?2004h";
// Sent one by one: not every terminal takes several private modes in one sequence.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
// CAN first: it ends any sequence that a write cut short by a signal left open. Sent only
// when the alternate screen was entered: leaving it unentered restores a cursor that was
// never saved, and the shell's prompt lands at the top left. The screen is cleared in the
// default colours before it is left: a terminal without an alternate screen (GNU screen
// with altscreen off) is then left clean, not with the last frame under the shell.
constexpr char kLeave[] =
    "\x18\x1b[0m\x1b[H\x1b[2J\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1036r\x1b[?7h\x1b[?25h"
    "\x1b[?1049l";
// Taken again after a stop that left the alternate screen in place: entering it once more
// would save the alternate screen's cursor over the shell's.
constexpr char kReassert[] = "\x1b[?7l\x1b[?2004h";

// Mouse reports that the terminal sent before it took the "off" are still on their way:
// ask for a status report, which comes after them, and read everything up to it.
void DrainMouseReports() {
  if (!WriteAll(TtyFd, "\x1b[5n", 4)) return;
  long deadline = MonotonicMs() + 250;
  int state = 0;  // 1 after ESC, 2 after ESC [, 3 within the digits
  for (;;) {
    long left = deadline - MonotonicMs();
    if (left <= 0) return;
    pollfd p = {TtyFd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return;
    char buf[256];
    ssize_t n = read(TtyFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (c == '\x1b')
        state = 1;
      else if (state == 1)
        state = c == '[' ? 2 : 0;
      else if (state == 2 || state == 3)
        state = (c >= '0' && c <= '9') ? 3 : (state == 3 && c == 'n') ? 4 : 0;
      if (state == 4) return;
    }
  }
}

void SetRawMode() {
  termios raw = savedSettings;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps what the user typed ahead: it is read as keys.
  tcsetattr(TtyFd, TCSANOW, &raw);
}

// Every signal whose handler could restore the terminal while we do it.
void BlockSignals(sigset_t& old) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
}

// Whether the program's process group has the terminal; a background program must leave
// its settings and screen to the shell.
bool InForeground() {
  pid_t owner = tcgetpgrp(TtyFd);
  return owner < 0 || owner == getpgrp();
}

// Signals held by the caller.
void TakeTerminalAgain() {
  suspended = 0;
  SetRawMode();
  active = 1;
  screenSent = 1;  // before the write: a signal during it must leave the screen again
  WriteAll(TtyFd, kEnter, sizeof kEnter - 1);
  if (mouseWanted) {
    mouseOn = 1;
    WriteAll(TtyFd, kMouseOn, sizeof kMouseOn - 1);
  }
}

}  // namespace

bool OpenTty(const char*& reason) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = strerror(errno);
    return false;
  }
  if (!isatty(fd)) {
    reason = "not a terminal";
    close(fd);
    return false;
  }
  TtyFd = fd;
  return true;
}

bool TtySize(int& rows, int& columns) {
  winsize ws;
  if (TtyFd < 0 || ioctl(TtyFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
    return false;
  rows = ws.ws_row;
  columns = ws.ws_col;
  return true;
}

bool EnterProgramModes() {
  // A signal between raw mode and `active` would find nothing to give back.
  sigset_t old;
  BlockSignals(old);
  bool ok = tcgetattr(TtyFd, &savedSettings) == 0;
  if (ok) {
    haveSaved = true;
    SetRawMode();
    // Sent at once, with signals held: a way out must know whether the alternate screen
    // was entered, and a write cut short by a signal would leave that unknown.
    screenSent = 1;
    WriteAll(TtyFd, kEnter, sizeof kEnter - 1);
    active = 1;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

void EnableMouseReporting() {
  mouseWanted = 1;
  if (!active || mouseOn || mousePending) return;
  mousePending = 1;
}

size_t TakePendingModes(char* out, size_t room) {
  size_t n = 0;
  auto put = [&](const char* s, size_t len) {
    if (n + len > room) return;
    for (size_t i = 0; i < len; ++i) out[n++] = s[i];
  };
  if (mousePending) put(kMouseOn, sizeof kMouseOn - 1);
  if (mousePending) {
    mousePending = 0;
    mouseOn = 1;
  }
  return n;
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    return false;
  }
  return true;
}

void RestoreTerminal() {
  sigset_t old;
  BlockSignals(old);
  if (active) {
    active = 0;
    mousePending = 0;  // never sent: nothing of it to undo
    if (screenSent) WriteAll(TtyFd, kLeave, sizeof kLeave - 1);
    screenSent = 0;
    if (mouseOn) {
      mouseOn = 0;
      DrainMouseReports();
    }
    // TCSAFLUSH: the terminal has taken every byte, and no late report reaches the shell.
    if (haveSaved) tcsetattr(TtyFd, TCSAFLUSH, &savedSettings);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SuspendTerminal() {
  sigset_t old;
  BlockSignals(old);
  if (active) {
    RestoreTerminal();
    suspended = 1;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool TerminalContinued() {
  sigset_t old;
  BlockSignals(old);
  bool redraw = false;
  if (!InForeground()) {
    // Continued in the background: the shell has the terminal until the program is
    // brought to the foreground, which continues it again.
    if (active) {
      RestoreTerminal();
      suspended = 1;
    }
  } else if (suspended) {
    TakeTerminalAgain();
    redraw = true;
  } else if (active) {
    // A stop that could not be caught: the shell set its own settings meanwhile.
    SetRawMode();
    if (screenSent) WriteAll(TtyFd, kReassert, sizeof kReassert - 1);
    if (mouseOn) WriteAll(TtyFd, kMouseOn, sizeof kMouseOn - 1);
    redraw = true;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return redraw;
}

bool TerminalActive() { return active != 0; }

bool TerminalWaitsForForeground() { return suspended != 0; }

bool TakeTerminalInForeground() {
  sigset_t old;
  BlockSignals(old);
  bool taken = suspended && InForeground();
  if (taken) TakeTerminalAgain();
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return taken;
}

bool IsOurTerminal(int fd) {
  // /dev/tty is a device of its own (5,0), never the terminal's: compare sessions. A
  // terminal tells its session only to a process whose controlling terminal it is.
  if (TtyFd < 0 || !isatty(fd)) return false;
  pid_t session = tcgetsid(fd);
  return session >= 0 && session == tcgetsid(TtyFd);
}

int SuspendCharacter() {
  if (!haveSaved || savedSettings.c_cc[VSUSP] == _POSIX_VDISABLE) return -1;
  return savedSettings.c_cc[VSUSP];
}

}  // namespace terminal
