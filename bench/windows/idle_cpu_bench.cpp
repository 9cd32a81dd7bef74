// Prints the processor time that nameconv.exe, wine's console host and the wineserver
// use while the program waits for the user, over 5 s at each of its three waits (the
// year field, the picker, the exit prompt), under wine in a pseudo-terminal and in wine's
// graphical console. A benchmark, not a test: the figures depend on the machine and on
// what else runs on it.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/command_output.h"
#include "tests/e2e/pty_session.h"

namespace {

constexpr int kSeconds = 5;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using bench::Output;

// Processes whose name begins with `name` and whose environment names the wine prefix
// (other users' wine runs on the same machine are not ours); with `path`, also only
// those whose command line holds it.
std::vector<int> Processes(const std::string& name, const std::string& prefix, const std::string& path = "") {
  std::vector<int> found;
  DIR* d = opendir("/proc");
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    int pid = atoi(e->d_name);
    if (pid <= 0) continue;
    std::string base = std::string("/proc/") + e->d_name;
    if (ReadAll(base + "/comm").rfind(name, 0) != 0) continue;
    std::string environment = ReadAll(base + "/environ");
    if (environment.find("WINEPREFIX=" + prefix + '\0') == std::string::npos) continue;
    if (!path.empty() && ReadAll(base + "/cmdline").find(path) == std::string::npos) continue;
    found.push_back(pid);
  }
  closedir(d);
  return found;
}

// User and system time of a process, in clock ticks; -1 when it is gone.
long Ticks(int pid) {
  std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  size_t at = stat.rfind(')');
  if (at == std::string::npos) return -1;
  std::istringstream fields(stat.substr(at + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = atol(field.c_str());
    if (i == 15) stime = atol(field.c_str());
  }
  return utime + stime;
}

struct Watched {
  const char* Label;
  std::vector<int> Pids;
  std::vector<long> Start;
};

// Over kSeconds in which nothing is typed; wait(ms) passes the time (reading the terminal).
void Measure(const char* wait, const std::function<void(int)>& pass, std::vector<Watched>& watched) {
  for (Watched& w : watched) {
    w.Start.clear();
    for (int pid : w.Pids) w.Start.push_back(Ticks(pid));
  }
  auto start = std::chrono::steady_clock::now();
  pass(kSeconds * 1000);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long perSecond = sysconf(_SC_CLK_TCK);
  for (Watched& w : watched) {
    long used = 0;  // of the processes there all along
    for (size_t i = 0; i < w.Pids.size(); ++i) {
      long now = Ticks(w.Pids[i]);
      if (now >= 0 && w.Start[i] >= 0) used += now - w.Start[i];
    }
    printf("%-13s %-13s %4ld ticks in %.1f s = %5.1f %% of a core\n", wait, w.Label, used, seconds,
           100.0 * used / (perSecond * seconds));
  }
}

std::vector<Watched> WatchedProcesses(const std::string& prefix, const std::string& dir) {
  std::vector<Watched> watched = {{"nameconv.exe", Processes("nameconv.exe", prefix, dir), {}},
                                  {"conhost.exe", Processes("conhost.exe", prefix), {}},
                                  {"wineserver", Processes("wineserver", prefix), {}}};
  for (const Watched& w : watched)
    if (w.Pids.empty()) printf("(no %s process found)\n", w.Label);
  return watched;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Wine's graphical console (wineconsole) on a virtual X display: keys come through the
// injector as console records; each step is given 3 s to show.
void MeasureGraphicalConsole(const std::string& exe, const std::string& dir, const std::string& prefix) {
  if (Output("command -v xvfb-run").empty() || access(INJECT_EXE, F_OK) != 0) {
    printf("(no xvfb-run or no %s: the graphical console is not measured)\n", INJECT_EXE);
    return;
  }
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    if (chdir(EXAMPLES) != 0) _exit(127);
    setenv("WINEPREFIX", prefix.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execlp("xvfb-run", "xvfb-run", "-a", "wine", "wineconsole", exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto inject = [&](const std::string& records) {
    (void)!system(("NAMECONV_WINEPREFIX='" + prefix + "' '" + WINE_RUN + "' '" + INJECT_EXE + "' '" + exe + "' " +
                   records + " </dev/null >/dev/null 2>&1")
                      .c_str());
    Sleep(3000);
  };
  Sleep(8000);  // the display, the console window, the first frame
  std::vector<Watched> watched = WatchedProcesses(prefix, dir);
  Measure("year field", Sleep, watched);
  inject("key:57:57 key:52:52");  // "94"
  Measure("picker", Sleep, watched);
  inject("key:27:27");  // Esc
  Measure("exit prompt", Sleep, watched);
  inject("key:13:13");
  // Only a program that got every key has ended by now.
  if (!Processes("nameconv.exe", prefix, dir).empty()) printf("(the keys did not all arrive: figures unsure)\n");
  kill(-child, SIGTERM);
  waitpid(child, nullptr, 0);
}

}  // namespace

// Argument: another nameconv.exe to measure (an older build, say) instead of this build's.
int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : NAMECONV_EXE;
  if (access(program.c_str(), F_OK) != 0) {
    printf("no %s: build the windows preset first\n", program.c_str());
    return 1;
  }
  if (Output("command -v wine").empty()) {
    printf("wine is not installed\n");
    return 1;
  }
  const std::string prefix = Output("'" + std::string(WINE_RUN) + "' --prefix");
  // A copy under a path of its own: the process is found by it.
  char name[] = "/tmp/nameconv-idle-bench-XXXXXX";
  const std::string dir = mkdtemp(name);
  const std::string exe = dir + "/nameconv.exe";
  { std::ofstream(exe, std::ios::binary) << ReadAll(program); }
  chmod(exe.c_str(), 0755);

  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = EXAMPLES;  // Esc in the picker: nothing there is written
  o.Environment = {"NAMECONV_WINEPREFIX=" + prefix};
  if (!s.Start(WINE_RUN, {exe}, o) || !s.WaitForText(3, "Type the two digit year", 1, 30000)) {
    printf("nameconv.exe did not start under wine\n");
    return 1;
  }
  s.Pump(1000);  // start-up work done
  printf("wine's console in a terminal:\n");
  std::vector<Watched> watched = WatchedProcesses(prefix, dir);
  auto pump = [&](int ms) { s.Pump(ms); };  // reads the terminal only: nothing is typed
  Measure("year field", pump, watched);
  s.Type("94");
  if (!s.WaitForText(5, "C:\\94*.dat", 15, 15000)) {
    printf("the picker did not open\n");
    return 1;
  }
  s.Pump(1000);
  Measure("picker", pump, watched);
  s.Type("\x1b");
  if (!s.WaitForText(7, "Press <ENTER> to Exit program", 1, 15000)) {
    printf("the exit prompt did not come\n");
    return 1;
  }
  s.Pump(1000);
  Measure("exit prompt", pump, watched);
  s.Type("\r");
  s.WaitForExit(15000);
  printf("wine's graphical console (wineconsole, X display of xvfb-run):\n");
  MeasureGraphicalConsole(exe, dir, prefix);
  (void)!system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
