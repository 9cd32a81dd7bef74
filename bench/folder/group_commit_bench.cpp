// Prints the time to rewrite many rosters through the host folder one by one and in
// groups, beside the least the disk needs for the same work (each new text to a
// temporary file, one syncfs, each renamed over its roster, one fsync of the folder).
//   group_commit_bench [FILES] [FOLDER]   (FOLDER: where to make the rosters; /tmp)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/folder/replacement.h"
#include "platform/host/host.h"
#include "platform/machine.h"

// This program supplies the body of a function the machine interface declares. The bytes go to the
// same buffered stdout as the printf lines, so the two keep their order.
void machine::WriteStandardOutput(const char* bytes, uint16_t count) { fwrite(bytes, 1, count, stdout); }

namespace {

// The mark changes the bytes but not the length: 10 lines of 36 bytes and 50 of 37 make 2,210
// bytes for any mark.
std::string Roster(char mark) {
  std::string s;
  for (int i = 0; i < 60; ++i) s += std::string("     1 Player") + mark + std::to_string(i) + ", A   a roster line\r\n";
  return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string Name(int i) { return "R" + std::to_string(i) + ".DAT"; }

// Names are relative, so main must have changed into the scratch folder first.
void MakeRosters(int files) {
  for (int i = 0; i < files; ++i) {
    FILE* f = std::fopen(Name(i).c_str(), "wb");
    std::string old = Roster('o');
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);
  }
  // Writes the old rosters out now, so that the first timed pass does not pay for them.
  sync();
}

// What the disk needs at the least.
double Floor(int files, const std::string& fresh) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < files; ++i) {
    int fd = open((Name(i) + ".new").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, fresh.data(), fresh.size()) != static_cast<ssize_t>(fresh.size())) std::exit(1);
    close(fd);
  }
  // One descriptor of the folder serves both syncs: syncfs takes it to find the file system, fsync
  // to make the renames last.
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Must come before the first rename, or a crash could leave a roster's name on text that never
  // reached the disk.
  syncfs(folder);
  for (int i = 0; i < files; ++i)
    if (rename((Name(i) + ".new").c_str(), Name(i).c_str()) != 0) std::exit(1);
  fsync(folder);
  close(folder);
  return Seconds(start);
}

// Each roster read and created anew through machine::, as the converter does.
double ThroughTheFolder(int files, const std::string& fresh, bool grouped) {
  host::StartFolder();
  int reported = 0, converted = 0;
  // The callback holds references to the two counters, so the group has to end before this
  // function returns.
  if (grouped)
    folder::BeginReplacementGroup([&](uint32_t, uint16_t outcome, rewrite::RefusalCause) {
      ++reported;
      converted += outcome == 0;
    });
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < files; ++i) {
    std::string dos = "C:\\" + Name(i);
    uint16_t h, done;
    char buf[512];
    if (machine::OpenFile(dos.c_str(), 0, h) != 0) std::exit(1);
    while (machine::ReadFile(h, buf, sizeof buf, done) == 0 && done > 0) {
    }
    machine::CloseFile(h);
    if (machine::CreateFile(dos.c_str(), 0, h) != 0) std::exit(1);
    // The 2,210 bytes go out as 17 writes of 128 and a last one of 34.
    for (size_t at = 0; at < fresh.size(); at += 128) {
      uint16_t n = static_cast<uint16_t>(fresh.size() - at < 128 ? fresh.size() - at : 128);
      machine::WriteFile(h, fresh.data() + at, n, done);
    }
    if (machine::CloseFile(h) != 0) std::exit(1);
    // Counts a roster here when it is not grouped or nothing was queued for it; otherwise the
    // callback counts it, so none is counted twice.
    if (!grouped || folder::TakeQueuedReplacement() == 0) ++converted, ++reported;
  }
  // Inside the timed span, since work put off to the group's end belongs to its cost.
  if (grouped) folder::EndReplacementGroup();
  double took = Seconds(start);
  // Both counts must match: one refused roster of 5000 gives 5000 reported but 4999 converted, and
  // no time is returned.
  if (reported != files || converted != files) {
    std::fprintf(stderr, "%d of %d files converted\n", converted, files);
    std::exit(1);
  }
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 5000;
  std::string where = argc > 2 ? argv[2] : "/tmp";
  // mkdtemp overwrites the six X's in this string, so the later uses of it see the real name.
  std::string folder = where + "/group-commit-bench-XXXXXX";
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) return 1;
  std::string state = folder + "/.state";
  mkdir(state.c_str(), 0700);
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  MakeRosters(files);
  std::string fresh = Roster('n');
  double floor = Floor(files, fresh);
  // The marks go o, n, m, g from pass to pass, so each pass replaces a text with a different one
  // of equal length.
  double one = ThroughTheFolder(files, Roster('m'), false);
  double grouped = ThroughTheFolder(files, Roster('g'), true);
  std::printf("%d rosters in %s\n", files, where.c_str());
  std::printf("  the disk's least work: %8.3f s\n", floor);
  std::printf("  one by one:            %8.3f s  (%.1fx)\n", one, one / floor);
  std::printf("  in groups:             %8.3f s  (%.1fx, goal 2x)\n", grouped, grouped / floor);
  std::string out = "rm -rf '" + folder + "'";
  return std::system(out.c_str()) == 0 ? 0 : 1;
}
