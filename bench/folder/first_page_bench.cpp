// The picker's first page on a 13,500-file folder against nnn's first frame on the same
// folder, both in the same kind of terminal (a pseudo-terminal read through libvterm),
// run after run in turn so that the machine's load falls on both alike; and nameconv's
// peak resident memory. Prints the figures and their goals; not a test.
//   first_page_bench NAMECONV [RUNS]
// nameconv: from Enter at the empty year (the request "*.dat") to the first page.
// nnn: from its start to its first frame with the folder's entries.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool Shows(const PtySession& s, const std::string& text) { return s.Screen().Dump().find(text) != std::string::npos; }

// Pumps until the condition holds, looking after each piece of output; the time it
// first held, or a negative number after the timeout.
template <typename Condition>
double WhenShown(PtySession& s, Condition holds, double timeoutMs = 10000) {
  double deadline = NowMs() + timeoutMs;
  while (!holds()) {
    if (NowMs() > deadline) return -1;
    s.PumpUntilOutput(5);
  }
  return NowMs();
}

long PeakResidentKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// What is resident at the first page, mapping by mapping: where the peak comes from.
void ShowMappings(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::string line, mapping;
  while (std::getline(in, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16) {
      mapping = line;
    } else if (line.rfind("Rss:", 0) == 0) {
      std::printf("  %6ld KiB  %s\n", std::atol(line.c_str() + 4), mapping.c_str());
    }
  }
}

void MakeFile(const std::string& path) { std::ofstream(path, std::ios::binary); }

// A season folder as the game leaves it over the years: rosters of every year with
// others' files among them, and the league's subfolders.
void Build(const std::string& folder, int files, int rosters, int subfolders) {
  mkdir(folder.c_str(), 0755);
  char name[64];
  for (int i = 0; i < rosters; ++i) {
    std::snprintf(name, sizeof name, "%02d%c%c%04d.dat", 80 + i % 20, 'a' + i % 26, 'a' + i / 26 % 26, i);
    MakeFile(folder + "/" + name);
  }
  for (int i = 0; i < files - rosters; ++i) {
    std::snprintf(name, sizeof name, "Season notes %05d.txt", i);
    MakeFile(folder + "/" + name);
  }
  for (int i = 0; i < subfolders; ++i) {
    std::snprintf(name, sizeof name, "LEAGUE%02d", i);
    mkdir((folder + "/" + name).c_str(), 0755);
  }
}

PtySession::Options In(const std::string& folder, const std::string& home) {
  PtySession::Options o;
  o.Folder = folder;
  o.Environment = {"HOME=" + home, "XDG_STATE_HOME=" + home + "/state", "XDG_CONFIG_HOME=" + home + "/config"};
  return o;
}

struct Figures {
  double Ms = -1;
  long PeakKib = -1;
};

Figures Nameconv(const std::string& program, const std::string& folder, const std::string& home, bool show) {
  PtySession s(25, 80);
  Figures f;
  if (!s.Start(program, {}, In(folder, home))) return f;
  if (WhenShown(s, [&] { return Shows(s, "Type the two digit year"); }) < 0) return f;
  s.Pump(30);  // the title screen complete, the program waiting for a key
  double start = NowMs();
  s.Type("\r");
  // The first entry in place and highlighted: the page is drawn.
  double shown = WhenShown(s, [&] {
    return s.Screen().Text(14, 6, 9) == " LEAGUE00" && s.Screen().Cell(15, 6).Bg == 3;
  });
  if (shown < 0) {
    std::fprintf(stderr, "nameconv showed no first page:\n%s\n", s.Screen().Dump().c_str());
    return f;
  }
  f.Ms = shown - start;
  f.PeakKib = PeakResidentKib(s.Pid());
  if (show) {
    std::printf("%s\n", s.Screen().Dump().c_str());
    ShowMappings(s.Pid());
  }
  s.Type("\x1b");
  s.WaitForText(7, "Press <ENTER> to Exit program", 0, 5000);
  s.Type("\r");
  s.WaitForExit(5000);
  return f;
}

Figures Nnn(const std::string& folder, const std::string& home, bool show) {
  PtySession s(25, 80);
  Figures f;
  double start = NowMs();
  if (!s.Start("/usr/bin/nnn", {}, In(folder, home))) return f;
  double shown = WhenShown(s, [&] { return Shows(s, "LEAGUE00") && Shows(s, "LEAGUE01"); });
  if (shown < 0) {
    std::fprintf(stderr, "nnn showed no first frame:\n%s\n", s.Screen().Dump().c_str());
    return f;
  }
  f.Ms = shown - start;
  if (show) std::printf("%s\n", s.Screen().Dump().c_str());
  s.Type("q");
  s.WaitForExit(5000);
  return f;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: first_page_bench NAMECONV [RUNS] [--show]\n");
    return 2;
  }
  char* absolute = realpath(argv[1], nullptr);  // started from the season folder
  if (!absolute) {
    std::fprintf(stderr, "first_page_bench: no program %s\n", argv[1]);
    return 2;
  }
  std::string program = absolute;
  std::free(absolute);
  int runs = argc > 2 ? std::atoi(argv[2]) : 15;
  bool show = argc > 3 && std::string(argv[3]) == "--show";
  if (access("/usr/bin/nnn", X_OK) != 0) {
    std::printf("nnn is not installed (apt-get install nnn): nothing to compare with\n");
    return 0;
  }
  const char* tmp = std::getenv("TMPDIR");
  // One folder per user: another user's home folder there is closed to this one's nnn.
  std::string base = std::string(tmp ? tmp : "/tmp") + "/nameconv-first-page-bench-" + std::to_string(getuid());
  mkdir(base.c_str(), 0755);
  std::string folder = base + "/season13500", home = base + "/home";
  mkdir(home.c_str(), 0700);
  mkdir((home + "/config").c_str(), 0700);  // nnn keeps its settings there
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    Build(folder, 13500, 13500, 25);
    sleep(3);  // settled: a folder changed within the last seconds is read anew for every search
  }
  std::vector<double> ours, theirs;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    Figures n = Nnn(folder, home, show && i == 0);
    Figures c = Nameconv(program, folder, home, show && i == 0);
    if (n.Ms >= 0) theirs.push_back(n.Ms);
    if (c.Ms >= 0) ours.push_back(c.Ms);
    peak = std::max(peak, c.PeakKib);
  }
  if (ours.empty() || theirs.empty()) {
    std::printf("no measurement (nameconv %zu, nnn %zu runs shown a page)\n", ours.size(), theirs.size());
    return 1;
  }
  double a = Median(ours), b = Median(theirs);
  std::printf("13,500 files, all *.dat, 25 subfolders; %d runs each, in turn\n", runs);
  std::printf("  nameconv, Enter at the empty year to the first page: median %7.2f ms (min %.2f)\n", a,
              *std::min_element(ours.begin(), ours.end()));
  std::printf("  nnn, start to the first frame:                        median %7.2f ms (min %.2f)\n", b,
              *std::min_element(theirs.begin(), theirs.end()));
  std::printf("  ratio nameconv / nnn: %.2f (goal: at most 0.50) %s\n", a / b, a / b <= 0.5 ? "met" : "NOT met");
  std::printf("  nameconv peak resident: %.2f MiB (goal: under 2 MiB) %s\n", peak / 1024.0,
              peak < 2048 ? "met" : "NOT met");
  return 0;
}
