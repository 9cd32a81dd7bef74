// A shell command's standard output, its last newlines cut: how the benchmarks ask for a
// program's path or a prefix. "" when it cannot be run.
#pragma once
#include <cstdio>
#include <string>

namespace bench {

inline std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace bench
