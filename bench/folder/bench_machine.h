// The benchmark's stand-in PC (video, keyboard, mouse, time, program end).
#pragma once

namespace bench {

// Monotonic nanoseconds.
long long Now();
// When the picker first waited for a key or the mouse; 0 before.
extern long long FirstWaitNanoseconds;

}  // namespace bench
