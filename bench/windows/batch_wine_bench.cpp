// The batch mode of nameconv.exe under wine (warm wineserver): a folder of 45 rosters
// against a folder of one, for --year, --convert and --year --dry-run, each way measured
// once per round, rounds interleaved; the medians, and the ratio 45 files : 1 file
// against its goal (at most 2x). Beside them the floor that wine itself sets: the same
// files read and replaced (read, new text to a temporary file, flushed, moved over) by a
// bare program of one process, and of a parent that starts one child for the work, as
// the batch does; the same with each file's old bytes kept first as a flushed entry in
// another folder, as a conversion keeps them for its undo; and only read, by such a
// child. Prints figures; not a test.
//   batch_wine_bench [--repeat R] [--files N] [--program EXE]
//   (default 9 rounds, 45 files, the windows preset's nameconv.exe)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/common/command_output.h"
#include "bench/common/season_files.h"

namespace {

using bench::Now;
using bench::ReadFile;
using bench::Roster;
using bench::WriteFile;

using bench::Output;

struct Season {
  std::string Folder;
  std::vector<std::string> Names;

  // Every roster back as it was (a converted one would be refused as converted before).
  void Reset() const {
    for (size_t i = 0; i < Names.size(); ++i) WriteFile(Folder + "/" + Names[i], Roster(static_cast<unsigned>(i)));
    sync();
  }
  bool FirstChanged() const { return ReadFile(Folder + "/" + Names[0]) != Roster(0); }
};

std::string prefix;
std::string program = NAMECONV_EXE;

// A Windows program under wine in the season's folder, as wine-run would start it but
// without the script around it; its time, or -1 when it failed.
double RunWine(const Season& s, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>("wine")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setsid();  // no terminal: no console, as a script or a scheduler runs it
    if (chdir(s.Folder.c_str()) != 0) _exit(126);
    setenv("WINEPREFIX", prefix.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double t = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s %s ended with status %d\n", args[0].c_str(), args.size() > 1 ? args[1].c_str() : "",
                 status);
    return -1;
  }
  return t;
}

std::string Windows(const std::string& path) {
  std::string w = path;
  std::replace(w.begin(), w.end(), '/', '\\');
  return w;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

struct Way {
  const char* Name;
  bool Goal;   // nameconv.exe: the ratio has the goal
  bool Dry;    // leaves the files as they were
  std::vector<std::string> (*Arguments)(const Season&);
};

}  // namespace

int main(int argc, char** argv) {
  int repeat = 9;
  unsigned many = 45;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) many = std::max(2, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) program = argv[++i];
  }
  struct stat st;
  for (const std::string& exe : {program, std::string(FLOOR_EXE)})
    if (stat(exe.c_str(), &st) != 0) {
      std::fprintf(stderr, "no %s: build the windows preset first\n", exe.c_str());
      return 1;
    }
  if (system("'" WINE_RUN "' --prepare") != 0) return 1;
  prefix = Output("'" WINE_RUN "' --prefix");
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nameconv-wine-bench.XXXXXX";
  if (mkdtemp(root.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::vector<Season> seasons;
  for (unsigned n : {1u, many}) {
    Season s{root + "/" + std::to_string(n), {}};
    mkdir(s.Folder.c_str(), 0755);
    mkdir((s.Folder + "-history").c_str(), 0700);  // the keeping floor's entries
    for (unsigned i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "94T%05u.DAT", i);
      s.Names.push_back(name);
    }
    seasons.push_back(s);
  }
  const Way ways[] = {
      {"nameconv.exe --year=94", true, false, [](const Season&) { return std::vector<std::string>{program, "--year=94"}; }},
      {"nameconv.exe --convert FILE...", true, false,
       [](const Season& s) {
         std::vector<std::string> a{program, "--convert"};
         a.insert(a.end(), s.Names.begin(), s.Names.end());
         return a;
       }},
      {"nameconv.exe --year=94 --dry-run", true, true,
       [](const Season&) { return std::vector<std::string>{program, "--year=94", "--dry-run"}; }},
      {"floor: replace, one process", false, false,
       [](const Season&) { return std::vector<std::string>{FLOOR_EXE, ".", "write", "alone"}; }},
      {"floor: replace, parent and child", false, false,
       [](const Season&) { return std::vector<std::string>{FLOOR_EXE, ".", "write", "child"}; }},
      {"floor: keep and replace, parent+child", false, false,
       [](const Season& s) {
         return std::vector<std::string>{FLOOR_EXE, ".", "keep", "child", "Z:" + Windows(s.Folder) + "-history"};
       }},
      {"floor: read, parent and child", false, true,
       [](const Season&) { return std::vector<std::string>{FLOOR_EXE, ".", "read", "child"}; }},
  };
  std::map<std::string, std::vector<double>> runs;
  // Interleaved: each round measures every way on both folders, so a busy moment hits all.
  for (int r = 0; r < repeat; ++r)
    for (const Way& w : ways)
      for (const Season& s : seasons) {
        s.Reset();
        double t = RunWine(s, w.Arguments(s));
        if (t >= 0 && !w.Dry && !s.FirstChanged()) {
          std::fprintf(stderr, "%s left %s as it was\n", w.Name, s.Names[0].c_str());
          t = -1;
        }
        if (t >= 0) runs[std::string(w.Name) + "/" + std::to_string(s.Names.size())].push_back(t);
      }
  std::printf("%s under wine (%s), median of %d rounds, interleaved\n", program.c_str(), prefix.c_str(), repeat);
  std::printf("  %-38s %10s %10s %8s\n", "", "1 file", (std::to_string(many) + " files").c_str(), "ratio");
  for (const Way& w : ways) {
    double one = Median(runs[std::string(w.Name) + "/1"]) * 1000;
    double all = Median(runs[std::string(w.Name) + "/" + std::to_string(many)]) * 1000;
    double ratio = one > 0 && all > 0 ? all / one : -1;
    std::printf("  %-38s %7.1f ms %7.1f ms %7.2fx", w.Name, one, all, ratio);
    if (w.Goal) std::printf("  goal <= 2.0x  %s", ratio > 0 && ratio <= 2.0 ? "met" : "NOT MET");
    double perFile = (all - one) / (many - 1);
    std::printf("  (%.2f ms a file more)\n", perFile);
  }
  std::string remove = "rm -rf '" + root + "'";
  if (system(remove.c_str()) != 0) std::fprintf(stderr, "%s left behind\n", root.c_str());
  return 0;
}
