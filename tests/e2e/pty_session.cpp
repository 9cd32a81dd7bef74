/*
 * Runs a program on the slave end of a pseudo-terminal while the test process keeps both ends: the
 * master to type and read on, the slave to look at settings and unread input. Start forks and
 * execs, with JobControl through a small shell process in between that passes on the program's pid
 * and its way of ending. Nothing is read in the background: output reaches the screen, and an exit
 * is noticed, only inside Pump or PumpUntilOutput, and the waiting calls are loops around Pump.
 * Reap collects the child once and records how it ended.
 */
#include "tests/e2e/pty_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The stand-in shell's program, for its foreground switches.
pid_t shellChild = -1;

void ShellToForeground(int) {
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(0, getpgrp());
}

void ProgramToForeground(int) {
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(0, shellChild);
}

// The monotonic clock keeps deadlines right when the system time is set during a run.
long NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000;
}

}  // namespace

// The size is given with openpty, so the program finds the right rows and columns from its first
// look. The slave stays open here for the whole session: settings and unread input can still be
// examined after the program has ended, and the master does not report a hang-up.
PtySession::PtySession(int rows, int columns) : screen_(rows, columns) {
  winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) master_ = slave_ = -1;
  if (master_ >= 0) {
    // The exec closes both descriptors; the program keeps just the copies that dup2 makes, which
    // do not inherit the flag.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    tcgetattr(slave_, &before_);
  }
  screen_.OnOutput = [this](const char* s, size_t n) {
    // The terminal's answers go back to the program, as a real terminal's would.
    while (n > 0) {
      ssize_t w = write(master_, s, n);
      if (w <= 0) break;
      s += w;
      n -= static_cast<size_t>(w);
    }
  };
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    // Under JobControl the program is the shell's child, so killing the shell alone would leave it
    // running. The blocking Reap then leaves no zombie.
    if (program_ != pid_) kill(program_, SIGKILL);
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Made once, removed with everything in it when the test process ends.
static std::string OwnStateFolder() {
  static std::string path;
  if (path.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/nameconv-e2e-state-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    // Constructed after `path`, so destroyed before it: the destructor can still read the name.
    // Forked children leave through _exit, which runs no static destructors, so they do not remove
    // the folder under the test.
    static struct Remover {
      ~Remover() {
        if (!path.empty()) system(("rm -rf '" + path + "'").c_str());
      }
    } remover;
  }
  return path;
}

bool PtySession::Start(const std::string& program, const std::vector<std::string>& arguments,
                       const Options& options) {
  if (master_ < 0) return false;
  // Taken before the fork, while no program can have changed the terminal yet.
  sttyBefore_ = SttySaved();
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "TERM=xterm-256color",
                                  "HOME=/tmp"};
  if (const char* asan = getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
  if (const char* ubsan = getenv("UBSAN_OPTIONS"))
    env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
  // A program under wine runs in the test process's wine prefix, not in one that
  // tools/wine-run would place by this HOME: that one may be another user's.
  if (const char* prefix = getenv("NAMECONV_WINEPREFIX"))
    env.push_back(std::string("NAMECONV_WINEPREFIX=") + prefix);
  // Runs that do not choose where the user's state lives keep it (the history of
  // conversions among it) in a folder of this test process's own.
  bool statePlaced = false;
  for (const std::string& e : options.Environment)
    statePlaced = statePlaced || e.rfind("HOME", 0) == 0 || e.rfind("XDG_STATE_HOME", 0) == 0;
  if (!statePlaced) env.push_back("XDG_STATE_HOME=" + OwnStateFolder());
  for (const std::string& e : options.Environment) {
    // An entry replaces an earlier one of the same name: "TERM=vt100" first erases
    // "TERM=xterm-256color" and is then appended. Comparing with the "=" included keeps "HOME"
    // from erasing a name that merely begins with it.
    std::string name = e.substr(0, e.find('='));
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
    if (e.find('=') != std::string::npos) env.push_back(e);  // "NAME" alone: unset
  }
  // These arrays point into `program`, `arguments` and `env`, so none of those strings may change
  // between here and the exec.
  std::vector<char*> argv, envp;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // Only the shell learns the pid of the program it forks; this pipe carries it back to the test.
  int pidPipe[2] = {-1, -1};
  if (options.JobControl && pipe(pidPipe) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the crash tests leave no core files behind
    // A new session starts without a controlling terminal. TIOCSCTTY below needs a session leader,
    // and without that call the program has no terminal to open.
    setsid();
    if (options.ControllingTerminal) {
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
    } else {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      int err = open((options.Folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
    }
    // Opened before the chdir, so a relative name counts from the test's folder, not from the
    // program's.
    if (!options.StandardOutput.empty()) {
      int out = open(options.StandardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) dup2(out, 1);
    }
    if (chdir(options.Folder.c_str()) != 0) _exit(126);
    // An ignored signal stays ignored across fork and execve, unlike one with a handler.
    for (int sig : options.Ignored) signal(sig, SIG_IGN);
    if (options.JobControl) {
      // A shell's part: the program in a process group of its own in the foreground, so
      // that stopping it is not refused as for an orphaned group.
      pid_t child = fork();
      if (child == 0) {
        // Both the child and the shell set the group, so it exists whichever of them runs first.
        setpgid(0, 0);
        // The new group is still in the background when it asks for the terminal, so SIGTTOU must
        // be ignored for the call. The default comes back before execve, which would otherwise
        // hand the ignoring on to the program.
        signal(SIGTTOU, SIG_IGN);
        if (!options.Background) tcsetpgrp(0, getpid());
        signal(SIGTTOU, SIG_DFL);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
      }
      setpgid(child, child);
      shellChild = child;
      // The handlers are in place before the pid is written, and Start returns after reading it. A
      // foreground switch asked for later therefore cannot meet the default action, which would
      // end the shell.
      signal(SIGUSR1, ShellToForeground);
      signal(SIGUSR2, ProgramToForeground);
      (void)!write(pidPipe[1], &child, sizeof child);
      int status = 0;
      // A signal handler may interrupt the wait, which is then taken up again. A program that is
      // merely stopped does not end it, as WUNTRACED is not given.
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      // The shell ends by the same signal, so that Reap sees the program's own ending. The default
      // action is restored first, since the signal may be ignored or handled here.
      if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  program_ = pid_;
  if (options.JobControl) {
    // With this copy of the write end left open, the read would never return if the shell ended
    // before writing. As it is, the read then gives 0 bytes and program_ falls back to pid_.
    close(pidPipe[1]);
    if (read(pidPipe[0], &program_, sizeof program_) != sizeof program_) program_ = pid_;
    close(pidPipe[0]);
  }
  return true;
}

// A write may take only part of the bytes, so the rest is offered again. An error other than EINTR
// drops what is left without a report.
void PtySession::Type(const std::string& bytes) {
  const char* s = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    ssize_t w = write(master_, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// 35 is 32 for motion plus 3 for no button held: MouseMove(40, 7) sends Esc [<35;40;7M.
void PtySession::MouseMove(int column, int row) {
  Type("\x1b[<35;" + std::to_string(column) + ";" + std::to_string(row) + "M");
}

void PtySession::MousePress(int button, int column, int row) {
  Type("\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
       std::to_string(row) + "M");
}

// The final letter alone tells a release, "m", from a press, "M"; the button number is the same in
// both.
void PtySession::MouseRelease(int button, int column, int row) {
  Type("\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
       std::to_string(row) + "m");
}

void PtySession::MouseWheel(bool down, int column, int row) {
  Type("\x1b[<" + std::to_string(down ? 65 : 64) + ";" + std::to_string(column) + ";" +
       std::to_string(row) + "M");
}

// Ends when poll finds nothing for the time left. Once the deadline has passed poll no longer
// waits, but output already there is still read, so Pump(0) drains what is waiting and a steady
// writer can hold the call beyond ms.
void PtySession::Pump(int ms) {
  long deadline = NowMs() + ms;
  for (;;) {
    long left = deadline - NowMs();
    pollfd p = {master_, POLLIN, 0};
    int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (r > 0 && (p.revents & POLLIN)) {
      char buf[65536];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        received_ += static_cast<size_t>(n);
        std::string chunk(buf, static_cast<size_t>(n));
        bytes_ += chunk;
        // The chunk is split just after the marker. With marker "MARK" and chunk "abMARKcd", `at`
        // goes from 2 to 6: the screen takes "abMARK", the bytes are typed, then the screen takes
        // "cd". Clearing marker_ makes this happen once per TypeOnOutput.
        size_t at = marker_.empty() ? std::string::npos : chunk.find(marker_);
        if (at != std::string::npos) {
          at += marker_.size();
          screen_.Feed(chunk.data(), at);
          marker_.clear();
          Type(onMarker_);
          screen_.Feed(chunk.data() + at, chunk.size() - at);
        } else {
          screen_.Feed(chunk);
        }
        continue;  // drain what is there before the deadline counts
      }
    }
    if (left <= 0) break;
    if (r == 0) break;
  }
  Reap(false);
}

void PtySession::PumpUntilOutput(int ms) {
  pollfd p = {master_, POLLIN, 0};
  if (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) Pump(0);
  Reap(false);
}

// The condition is tested before the deadline, so one that already holds succeeds without reading,
// and the last Pump's output still counts.
bool PtySession::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  long deadline = NowMs() + timeoutMs;
  for (;;) {
    if (condition()) return true;
    if (NowMs() >= deadline) return false;
    Pump(10);
  }
}

bool PtySession::WaitForText(int row, const std::string& text, int column, int timeoutMs) {
  return WaitUntil(
      [&] {
        if (column > 0) return screen_.Text(column, row).compare(0, text.size(), text) == 0;
        return screen_.Text(1, row).find(text) != std::string::npos;
      },
      timeoutMs);
}

bool PtySession::WaitForExit(int timeoutMs) {
  long deadline = NowMs() + timeoutMs;
  while (!exited_ && NowMs() < deadline) Pump(10);
  if (!exited_) return false;
  // The exit can be noticed while its final output is still in the terminal's buffer.
  Pump(50);  // what it wrote last
  return true;
}

void PtySession::Reap(bool block) {
  // Once collected, the pid may belong to another process, so it is not waited for again.
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r != pid_) return;
  exited_ = true;
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) exitSignal_ = WTERMSIG(status);
}

void PtySession::Resize(int rows, int columns) {
  winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  // The size is changed before the signal, so a program that asks for it on SIGWINCH gets the new
  // one. The explicit kill reaches it in the background too, where the terminal's own signal does
  // not go.
  ioctl(master_, TIOCSWINSZ, &ws);
  screen_.Resize(rows, columns);
  if (program_ > 0 && !exited_) kill(program_, SIGWINCH);
}

void PtySession::Signal(int sig) {
  if (program_ > 0 && !exited_) kill(program_, sig);
}

// The stand-in shell switches the foreground when it gets the signal: wait until the
// terminal says it has, so that a SIGCONT sent next finds the program where it should.
void PtySession::ShellTakesTerminal() {
  // Without JobControl pid_ is the program itself, and SIGUSR1 could end it.
  if (pid_ <= 0 || program_ == pid_ || exited_) return;
  kill(pid_, SIGUSR1);
  // The shell leads its session, so its process group number is pid_.
  WaitUntil([&] { return tcgetpgrp(master_) == pid_; }, 2000);
}

void PtySession::ProgramTakesTerminal() {
  if (pid_ <= 0 || program_ == pid_ || exited_) return;
  kill(pid_, SIGUSR2);
  WaitUntil([&] { return tcgetpgrp(master_) == program_; }, 2000);
}

void PtySession::SetSettings(const termios& settings) { tcsetattr(slave_, TCSANOW, &settings); }

// While the terminal is in line mode Linux counts finished lines only: "ab" typed without Enter
// gives 0.
size_t PtySession::InputLeft() const {
  int n = 0;
  ioctl(slave_, FIONREAD, &n);
  return static_cast<size_t>(n);
}

termios PtySession::SettingsNow() const {
  termios t = {};
  tcgetattr(slave_, &t);
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string PtySession::ShellReadsInput() {
  std::string taken;
  // Without O_NONBLOCK the read would wait once the input is empty. The flag belongs to the open
  // terminal, which the program's descriptors share, so the old flags must be put back or its
  // reads would stop waiting too.
  int flags = fcntl(slave_, F_GETFL);
  fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  char buf[256];
  for (ssize_t n; (n = read(slave_, buf, sizeof buf)) > 0;)
    taken.append(buf, static_cast<size_t>(n));
  fcntl(slave_, F_SETFL, flags);
  return taken;
}

std::string PtySession::SttySaved() const {
  int out[2];
  if (pipe(out) != 0) return "";
  pid_t child = fork();
  if (child == 0) {
    dup2(slave_, 0);
    dup2(out[1], 1);
    close(out[0]);
    execl("/bin/stty", "stty", "-g", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The loop below ends when no write end is open any more, so this one has to go first. If stty
  // cannot be run, the result is empty.
  close(out[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}
