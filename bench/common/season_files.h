// What the batch benchmarks share: a clock, the roster they fill season folders with,
// and whole-file reads and writes. Prints nothing; not a test.
#pragma once
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace bench {

inline double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A roster as the game writes it: 20 players, the end-of-roster line, then notes; 814 bytes.
inline std::string Roster(unsigned n) {
  static const char* const kNames[] = {"Fawnley, P", "Gorsett, W", "Skelby, G", "Marsk, A", "Vantrell, A"};
  std::string s;
  for (unsigned i = 0; i < 20; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%c%02u %04u  %-17s40 .245\r\n", 'A' + (n % 26), i, n % 10000,
                  kNames[(n + i) % 5]);
    s += line;
  }
  s += "     \r\n";
  s.resize(812, 'x');
  return s + "\r\n";
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

inline std::string ReadFile(const std::string& path) {
  std::string s;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  close(fd);
  return s;
}

}  // namespace bench
