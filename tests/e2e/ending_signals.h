// The signals whose default action ends a program (SIGKILL aside, which nothing can
// catch, and SIGINT and SIGPIPE, which the program takes as a break and as an error):
// after each, the terminal must be as it was and a file being rewritten untouched.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

struct EndingSignal {
  std::string Name;
  int Number;
};

inline void PrintTo(const EndingSignal& s, std::ostream* out) { *out << s.Name; }

// Test names for a parameterised test over the signals.
inline std::string SignalTestName(const testing::TestParamInfo<EndingSignal>& info) {
  return info.param.Name;
}

inline std::vector<EndingSignal> EndingSignals() {
  std::vector<EndingSignal> all = {
      {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},   {"SIGQUIT", SIGQUIT},
      {"SIGILL", SIGILL},       {"SIGTRAP", SIGTRAP}, {"SIGABRT", SIGABRT},
      {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},   {"SIGUSR1", SIGUSR1},
      {"SIGSEGV", SIGSEGV},     {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM},
      {"SIGXCPU", SIGXCPU},     {"SIGXFSZ", SIGXFSZ}, {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF},     {"SIGSYS", SIGSYS},
#ifdef SIGIO
      {"SIGIO", SIGIO},
#endif
#ifdef SIGPWR
      {"SIGPWR", SIGPWR},
#endif
#ifdef SIGSTKFLT
      {"SIGSTKFLT", SIGSTKFLT},
#endif
  };
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    all.push_back({"SIGRTMIN_" + std::to_string(sig - SIGRTMIN), sig});
#endif
  return all;
}
