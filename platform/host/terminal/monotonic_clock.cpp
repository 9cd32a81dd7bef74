/*
 * Each call reads CLOCK_MONOTONIC afresh and cuts the nanoseconds to whole units, so 1.9996 s
 * gives 1999 ms, not 2000.
 */
#include "platform/host/terminal/monotonic_clock.h"

#include <time.h>

namespace terminal {

long MonotonicMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

long long MonotonicUs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace terminal
