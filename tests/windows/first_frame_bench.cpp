// Prints the time from start to the first frame (the title line on the screen) of the
// host program and of nameconv.exe under wine (warm wineserver), in the same
// pseudo-terminal, and the size of each program. A benchmark, not a test.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace {

constexpr const char* kTitle3 = "Type the two digit year for the files to be converted";

double FirstFrameMs(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) {
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = EXAMPLES;
  o.Environment = environment;
  auto start = std::chrono::steady_clock::now();
  if (!s.Start(program, arguments, o)) return -1;
  auto deadline = start + std::chrono::seconds(20);
  while (s.Screen().Text(1, 3, 53) != kTitle3) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    s.PumpUntilOutput(50);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* name, const std::string& file, const std::string& program,
            const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  struct stat st;
  long size = stat(file.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  FirstFrameMs(program, arguments, environment);  // warm-up: caches, wineserver
  std::vector<double> ms;
  for (int i = 0; i < 15; ++i) ms.push_back(FirstFrameMs(program, arguments, environment));
  std::sort(ms.begin(), ms.end());
  printf("%-28s %9ld bytes   first frame: median %7.1f ms, best %7.1f ms, worst %7.1f ms\n", name, size,
         ms[ms.size() / 2], ms.front(), ms.back());
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

int main() {
  Report("nameconv (host)", NAMECONV_BINARY, NAMECONV_BINARY, {}, {});
  std::string prefix = "NAMECONV_WINEPREFIX=" + Output("'" + std::string(WINE_RUN) + "' --prefix");
  Report("nameconv.exe (wine 8)", NAMECONV_EXE, WINE_RUN, {NAMECONV_EXE}, {prefix});
  return 0;
}
