// Time from Enter at the empty year (the request "*.dat") to the picker's first page,
// and peak resident memory, on large host folders. Prints figures; not a test.
//   folder_listing_bench           builds the folders under $TMPDIR and measures
//   folder_listing_bench --measure FOLDER   one measurement in a fresh process
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/folder/bench_machine.h"
#include "picker/pick_file.h"
#include "platform/console.h"
#include "platform/host/host.h"
#include "screen/keys.h"
#include "screen/video.h"

namespace {

long PeakResidentKib() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

int Measure(const char* folder) {
  if (chdir(folder) != 0) return 1;
  host::StartFolder();
  StartConsole();
  StartVideo();
  StartKeys();
  StartPicker();
  long before = PeakResidentKib();
  int16_t result;
  long long start = bench::Now();
  PickFile("*.dat", result);
  long long firstPage = bench::FirstWaitNanoseconds - start;
  std::printf("%lld %ld %ld %d\n", firstPage, PeakResidentKib(), before, result);
  return 0;
}

// No C++ library here: the figures are those of the program, which needs only libc.
void MakeFile(const char* folder, const char* name) {
  char path[512];
  std::snprintf(path, sizeof path, "%s/%s", folder, name);
  int fd = open(path, O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd >= 0) close(fd);
}

struct Folder {
  const char* Name;
  char Path[400];
  int Files;
  int Rosters;
  int Subfolders;
};

// Rosters as the game writes them (year, letters, ".dat"), and other files of a
// season folder: notes with long names, backups, logs.
void Build(const Folder& f) {
  mkdir(f.Path, 0755);
  char name[64];
  for (int i = 0; i < f.Rosters; ++i) {
    std::snprintf(name, sizeof name, "%02d%c%c%04d.dat", 80 + i % 20, 'a' + i % 26, 'a' + i / 26 % 26, i);
    MakeFile(f.Path, name);
  }
  for (int i = 0; i < f.Files - f.Rosters; ++i) {
    switch (i % 3) {
      case 0: std::snprintf(name, sizeof name, "Season notes %05d.txt", i); break;
      case 1: std::snprintf(name, sizeof name, "%02dB%05d.BAK", i % 100, i); break;
      default: std::snprintf(name, sizeof name, "game-%05d.log", i); break;
    }
    MakeFile(f.Path, name);
  }
  for (int i = 0; i < f.Subfolders; ++i) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/LEAGUE%02d", f.Path, i);
    mkdir(path, 0755);
  }
}

struct Run {
  double FirstPageMs;
  long PeakKib;
  long StartKib;
};

bool RunChild(const char* self, const char* folder, Run& run) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    execl(self, self, "--measure", folder, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  char buf[256] = {};
  ssize_t n = read(pipeFds[0], buf, sizeof buf - 1);
  close(pipeFds[0]);
  int status;
  waitpid(child, &status, 0);
  long long ns;
  int result;
  if (n <= 0 || std::sscanf(buf, "%lld %ld %ld %d", &ns, &run.PeakKib, &run.StartKib, &result) != 4) return false;
  run.FirstPageMs = static_cast<double>(ns) / 1e6;
  return true;
}

// For scale: what reading the folder and asking the disk about every entry costs here.
void ReportStatEverything(const Folder& f) {
  long long start = bench::Now();
  int fd = open(f.Path, O_RDONLY | O_DIRECTORY);
  DIR* dir = fdopendir(fd);
  int n = 0;
  struct stat st;
  while (struct dirent* e = readdir(dir)) n += fstatat(fd, e->d_name, &st, 0) == 0;
  closedir(dir);
  std::printf("%-34s readdir and a stat of all %d entries: %.2f ms\n", f.Name, n,
              static_cast<double>(bench::Now() - start) / 1e6);
}

int ByTime(const void* a, const void* b) {
  double d = static_cast<const Run*>(a)->FirstPageMs - static_cast<const Run*>(b)->FirstPageMs;
  return d < 0 ? -1 : d > 0;
}

void Report(const char* self, const Folder& f, const char* state) {
  constexpr int kRuns = 9;
  Run runs[kRuns];
  int n = 0;
  for (int i = 0; i < kRuns; ++i)
    if (RunChild(self, f.Path, runs[n])) ++n;
  if (n == 0) {
    std::printf("%-34s no measurement\n", f.Name);
    return;
  }
  std::qsort(runs, n, sizeof(Run), ByTime);
  long peak = 0, start = 0;
  for (int i = 0; i < n; ++i) {
    if (runs[i].PeakKib > peak) peak = runs[i].PeakKib;
    if (runs[i].StartKib > start) start = runs[i].StartKib;
  }
  std::printf("%-34s %-8s first page: min %6.2f ms, median %6.2f ms; peak resident %5.2f MiB (%.2f MiB before the picker)\n",
              f.Name, state, runs[0].FirstPageMs, runs[n / 2].FirstPageMs, peak / 1024.0, start / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--measure") == 0) return Measure(argv[2]);
  const char* tmp = std::getenv("TMPDIR");
  char base[256];
  std::snprintf(base, sizeof base, "%s/nameconv-folder-bench", tmp ? tmp : "/tmp");
  mkdir(base, 0755);
  Folder folders[] = {
      {"13,500 files, 1,500 of them *.dat", {}, 13500, 1500, 25},
      {"13,500 files, all *.dat", {}, 13500, 13500, 25},
      {"2,083 files, all *.dat", {}, 2083, 2083, 5},
  };
  const char* leaf[] = {"mixed13500", "rosters13500", "rosters2083"};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(folders[i].Path, sizeof folders[i].Path, "%s/%s", base, leaf[i]);
    struct stat st;
    if (stat(folders[i].Path, &st) != 0) Build(folders[i]);
  }
  // A folder changed within the last second is read for every search (its timestamp
  // could hide a later change); one that has settled is read once per listing.
  sleep(3);
  std::printf("Enter at the empty year: \"*.dat\" to the first page, 9 fresh processes each\n");
  for (const Folder& f : folders) ReportStatEverything(f);
  for (const Folder& f : folders) Report(argv[0], f, "settled");
  for (const Folder& f : folders) {
    MakeFile(f.Path, "just-now.tmp");
    Report(argv[0], f, "changed");
    char path[512];
    std::snprintf(path, sizeof path, "%s/just-now.tmp", f.Path);
    unlink(path);
  }
  return 0;
}
