// The time and sound group of machine.h on a terminal: waits that keep reading input,
// the speaker as the terminal's bell.
#include "platform/host/terminal/emulated_pc.h"
#include "platform/host/terminal/input_pump.h"
#include "platform/host/terminal/monotonic_clock.h"
#include "platform/host/terminal/presenter.h"
#include "platform/machine.h"

namespace machine {

void WaitMilliseconds(uint16_t ms) {
  terminal::Present();
  long deadline = terminal::MonotonicMs() + ms;
  for (long left = ms; left > 0; left = deadline - terminal::MonotonicMs()) {
    terminal::PumpInput(static_cast<int>(left));
    terminal::Present();  // a resize or a return to the foreground may have come
  }
}

// The speaker becomes the terminal's bell, once per tone.
void ToneOn(uint16_t) {
  if (!terminal::Pc.ToneOn) terminal::Pc.BellPending = true;
  terminal::Pc.ToneOn = true;
}

void ToneOff() { terminal::Pc.ToneOn = false; }

}  // namespace machine
