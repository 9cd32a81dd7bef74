// Milliseconds of a clock that never goes back. Async-signal-safe.
#pragma once

namespace terminal {

long MonotonicMs();
long long MonotonicUs();

}  // namespace terminal
