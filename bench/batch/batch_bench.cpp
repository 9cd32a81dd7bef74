// The batch mode on season folders of 1,000, 5,000 and 10,000 rosters (814 bytes each),
// each way of running it beside the floor measured in the same place and the same run:
//   read       every roster read, nothing else (the floor of a dry run)
//   one sync   every roster read, its new text written to a temporary file, one syncfs,
//              each renamed over its roster, the folder synced once
//   fsyncs     the same with one fsync per temporary file instead of the syncfs
// Each figure is printed against its goal. Prints figures; not a test.
//   batch_bench [--repeat R] [--program PATH] [N]...
//   (default 1,000 5,000 10,000; the median of R runs; PATH: a release build's nameconv)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/common/season_files.h"

namespace {

using bench::Now;
using bench::ReadFile;
using bench::Roster;
using bench::WriteFile;

struct Season {
  std::string Folder;
  std::vector<std::string> Names;

  // Every roster back as it was, on disk before the next measurement starts.
  void Reset() const {
    for (size_t i = 0; i < Names.size(); ++i) WriteFile(Folder + "/" + Names[i], Roster(static_cast<unsigned>(i)));
    int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      syncfs(fd);
      close(fd);
    }
  }
};

double ReadAll(const Season& s) {
  double start = Now();
  size_t total = 0;
  for (const std::string& n : s.Names) total += ReadFile(s.Folder + "/" + n).size();
  double t = Now() - start;
  if (total == 0) std::fprintf(stderr, "nothing read\n");
  return t;
}

// The floor of a real run: the same files each program must leave old or new.
double ReplaceAll(const Season& s, bool fsyncEach) {
  double start = Now();
  int dir = open(s.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& n : s.Names) {
    std::string bytes = ReadFile(s.Folder + "/" + n);
    if (!bytes.empty()) std::swap(bytes[9], bytes[10]);  // a new text of the same size
    std::string temp = s.Folder + "/.floor-" + n;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    if (write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
    if (fsyncEach) fsync(fd);
    close(fd);
  }
  if (!fsyncEach) syncfs(dir);
  for (const std::string& n : s.Names)
    rename((s.Folder + "/.floor-" + n).c_str(), (s.Folder + "/" + n).c_str());
  fsync(dir);
  close(dir);
  return Now() - start;
}

const char* program = NAMECONV_BINARY;

double RunProgram(const Season& s, const std::vector<std::string>& args, const std::string& state) {
  std::vector<char*> argv = {const_cast<char*>(program)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (chdir(s.Folder.c_str()) != 0) _exit(126);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double t = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "nameconv %s ended with status %d\n", args[0].c_str(), status);
    return -1;  // no figure: a run that failed says nothing of the time a conversion takes
  }
  return t;
}

double Median(std::vector<double> v) {
  for (double x : v)
    if (x < 0) return -1;  // one failed run: no figure at all
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Verdict(const char* what, double value, double goal) {
  if (!(value > 0)) {
    std::printf("  %-44s  ---   goal <= %.1fx  NO FIGURE (a run failed)\n", what, goal);
    return;
  }
  std::printf("  %-44s %6.2fx  goal <= %.1fx  %s\n", what, value, goal, value <= goal ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 1;
  std::vector<unsigned> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      // Run from inside each season's folder: a relative path would name nothing there.
      static char full[PATH_MAX];
      if (realpath(argv[++i], full) == nullptr) {
        std::perror(argv[i]);
        return 1;
      }
      program = full;
    } else {
      sizes.push_back(static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10)));
    }
  }
  if (sizes.empty()) sizes = {1000, 5000, 10000};
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nameconv-batch-bench.XXXXXX";
  if (mkdtemp(root.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string state = root + "/state";
  mkdir(state.c_str(), 0700);

  const char* const kWays[] = {"read", "one sync", "fsyncs", "--year", "--convert", "--year --dry-run"};
  std::map<unsigned, std::map<std::string, double>> figures;
  std::printf("%8s", "files");
  for (const char* w : kWays) std::printf(" %17s", w);
  std::printf("   (seconds, median of %d)\n", repeat);
  std::printf("program: %s\n", program);
  for (unsigned n : sizes) {
    Season s{root + "/" + std::to_string(n), {}};
    mkdir(s.Folder.c_str(), 0755);
    for (unsigned i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "94%06u.DAT", i);
      s.Names.push_back(name);
    }
    std::vector<std::string> convert = {"--convert"};
    convert.insert(convert.end(), s.Names.begin(), s.Names.end());
    std::map<std::string, std::vector<double>> runs;
    // Interleaved: each round measures every way once, so a busy moment hits them all.
    for (int r = 0; r < repeat; ++r) {
      s.Reset();
      runs["read"].push_back(ReadAll(s));
      s.Reset();
      runs["one sync"].push_back(ReplaceAll(s, false));
      s.Reset();
      runs["fsyncs"].push_back(ReplaceAll(s, true));
      s.Reset();
      runs["--year"].push_back(RunProgram(s, {"--year=94"}, state));
      s.Reset();
      runs["--convert"].push_back(RunProgram(s, convert, state));
      s.Reset();
      runs["--year --dry-run"].push_back(RunProgram(s, {"--year=94", "--dry-run"}, state));
    }
    std::printf("%8u", n);
    for (const char* w : kWays) {
      figures[n][w] = Median(runs[w]);
      std::printf(" %17.3f", figures[n][w]);
    }
    std::printf("\n");
    std::fflush(stdout);
    for (const std::string& name : s.Names) unlink((s.Folder + "/" + name).c_str());
    rmdir(s.Folder.c_str());
  }
  std::printf("\nagainst the goals:\n");
  for (unsigned n : sizes) {
    auto& f = figures[n];
    char what[96];
    std::snprintf(what, sizeof what, "%u files: --year / one-sync floor", n);
    Verdict(what, f["--year"] / f["one sync"], 2.0);
    std::snprintf(what, sizeof what, "%u files: --convert / one-sync floor", n);
    Verdict(what, f["--convert"] / f["one sync"], 2.0);
    // No goal: how far the one-fsync-per-file rewrite is from its own floor.
    std::printf("  %-44s %6.2fx  (no goal: the rewrite syncs each file)\n",
                (std::to_string(n) + " files: --year / fsync-per-file floor").c_str(), f["--year"] / f["fsyncs"]);
    std::snprintf(what, sizeof what, "%u files: --year --dry-run / read floor", n);
    Verdict(what, f["--year --dry-run"] / f["read"], 1.2);
  }
  for (size_t i = 0; i + 1 < sizes.size(); ++i) {
    for (size_t j = i + 1; j < sizes.size(); ++j) {
      if (sizes[j] != 2 * sizes[i]) continue;
      for (const char* w : {"--year", "--convert", "--year --dry-run"}) {
        char what[96];
        std::snprintf(what, sizeof what, "%s: %u files / %u files", w, sizes[j], sizes[i]);
        Verdict(what, figures[sizes[j]][w] / figures[sizes[i]][w], 2.2);
      }
    }
  }
  for (const char* sub : {"/nameconv/pending", "/nameconv/history", "/nameconv", ""}) rmdir((state + sub).c_str());
  rmdir(root.c_str());
  return 0;
}
