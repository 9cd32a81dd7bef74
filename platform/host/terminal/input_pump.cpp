#include "platform/host/terminal/input_pump.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/terminal/key_decoder.h"
#include "platform/shared/bios_keys.h"
#include "platform/host/terminal/monotonic_clock.h"
#include "platform/host/terminal/presenter.h"
#include "platform/host/terminal/signals.h"
#include "platform/host/terminal/tty_device.h"
#include "platform/host/terminal/wakeup.h"

namespace terminal {

MouseDriver Mouse;

namespace {

uint8_t pending[4096];  // bytes read but not yet decoded
size_t pendingCount = 0;
long lastByteMs = 0;

// The BIOS buffer: bigger than a PC's 15 keys, so that a paste is not cut. Input is
// decoded even when it is full (a key is then dropped, as a PC drops it): a break and the
// mouse must still be seen behind keys the program is not taking, or a held button that
// makes the picker choose again and again could never be released, nor the program ended.
constexpr unsigned kQueueSize = 64 + sizeof pending;
uint16_t queue[kQueueSize];
bool queuePasted[kQueueSize];  // the key came in a bracketed paste
unsigned queueHead = 0, queueCount = 0;

bool inPaste = false;   // within a bracketed paste: its text is taken raw
bool mouseWait = false;  // the wait under way reads the mouse too (the picker's)

bool breakFlag = false;
bool breakTaken = false;  // the program was told of a break
volatile sig_atomic_t breakSignal = 0;

unsigned idleLooks = 0;  // looks in a row that found nothing new
long long lastLookUs = -1000000;

void Enqueue(uint16_t key, bool pasted = false) {
  if (queueCount == kQueueSize) return;
  unsigned at = (queueHead + queueCount) % kQueueSize;
  queue[at] = key;
  queuePasted[at] = pasted;
  ++queueCount;
}

// Pasted text is typed only where text is typed: its printable characters, and nothing
// that would act (Enter, Esc, Ctrl-C, the suspend character, a mouse report's bytes).
// Returns the bytes used; 0 when what is there may begin the paste's end.
size_t TakePasted(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    if (b == 0x1B) {
      size_t k = 0;
      while (k < kPasteEndLength && i + k < count &&
             bytes[i + k] == static_cast<uint8_t>(kPasteEnd[k]))
        ++k;
      if (k == kPasteEndLength) {
        inPaste = false;
        return i + k;
      }
      if (i + k == count && count < sizeof pending) return i;  // the end may be on its way
      continue;  // an Esc in the pasted text
    }
    if (b >= 0x20 && b < 0x7F) Enqueue(bios::AsciiKey(b), true);
  }
  return count;
}

// A wait that reads the mouse is the picker's, where no text is typed: a paste does
// nothing there.
void DropPastedKeys() {
  while (mouseWait && queueCount > 0 && queuePasted[queueHead]) {
    queueHead = (queueHead + 1) % kQueueSize;
    --queueCount;
  }
}

// looked: the terminal was just asked for more, so silence since the last byte is real.
void Decode(bool looked) {
  size_t at = 0;
  int suspend = SuspendCharacter();
  while (at < pendingCount) {
    if (inPaste) {
      size_t used = TakePasted(pending + at, pendingCount - at);
      if (used == 0) break;
      at += used;
      idleLooks = 0;
      continue;
    }
    if (pending[at] == suspend) {
      ++at;
      idleLooks = 0;
      StopAsInTheShell();  // returns once the program is continued
      continue;
    }
    bool final = (looked && MonotonicMs() - lastByteMs >= kEscTimeoutMs) ||
                 pendingCount == sizeof pending;
    InputEvent event;
    size_t used = DecodeInput(pending + at, pendingCount - at, final, event);
    if (used == 0) break;  // the rest of a sequence is still on its way
    at += used;
    switch (event.Kind) {
      case InputKind::Key: Enqueue(event.Key); break;
      case InputKind::Break:
        breakFlag = true;
        Enqueue(event.Key);  // a wait for a key returns, and the reader notices the break
        break;
      case InputKind::Mouse: ApplyMouseReport(Mouse, event.Mouse, MonotonicMs()); break;
      case InputKind::PasteStart: inPaste = true; break;
      case InputKind::Nothing: break;
    }
    if (event.Kind != InputKind::Nothing) idleLooks = 0;
  }
  if (at > 0) {
    memmove(pending, pending + at, pendingCount - at);
    pendingCount -= at;
  }
}

void TakeSignalledBreak() {
  if (!breakSignal) return;
  breakSignal = 0;
  breakFlag = true;
  Enqueue(0x2E03);
  idleLooks = 0;
}

}  // namespace

void PumpInput(int timeoutMs) {
  TakeSignalledBreak();
  if (pendingCount > 0 && !inPaste) {
    // A sequence begun: wait no longer than until it counts as complete. (What waits
    // within a paste is the start of its end, which only more bytes can settle.)
    long left = lastByteMs + kEscTimeoutMs - MonotonicMs();
    if (left < 0) left = 0;
    if (left < timeoutMs) timeoutMs = static_cast<int>(left);
  }
  // In the background after `bg`: a look at the foreground every so often.
  bool background = TerminalWaitsForForeground();
  if (background && timeoutMs > kForegroundLookMs) timeoutMs = kForegroundLookMs;
  // Only a program that has the terminal reads it: one stopped and continued in the
  // background would be stopped again by the read (SIGTTIN) and miss its return.
  bool canTake = TerminalActive() && TtyFd >= 0 && pendingCount < sizeof pending;
  // A look that may not wait is taken at most once a millisecond: the console asks at
  // every character it writes, and a key cannot come sooner than that.
  bool look = canTake && (timeoutMs > 0 || MonotonicUs() - lastLookUs >= 1000);
  pollfd p[2];
  nfds_t count = 0;
  if (look) p[count++] = {TtyFd, POLLIN, 0};
  // A wait also ends for a signal (a resize, a continue, a break), even one that came
  // just before it.
  bool wakeable = timeoutMs > 0 && WakeupFd() >= 0;
  if (wakeable) p[count++] = {WakeupFd(), POLLIN, 0};
  if (count > 0 || timeoutMs > 0) {
    int r = poll(count > 0 ? p : nullptr, count, timeoutMs);
    if (look) lastLookUs = MonotonicUs();
    if (r > 0 && wakeable && (p[count - 1].revents & POLLIN)) TakeWakeups();
    if (r > 0 && look && (p[0].revents & POLLIN)) {
      ssize_t n = read(TtyFd, pending + pendingCount, sizeof pending - pendingCount);
      if (n > 0) {
        pendingCount += static_cast<size_t>(n);
        lastByteMs = MonotonicMs();
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        TerminalLost();
      }
    } else if (r > 0 && look && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      TerminalLost();
    }
  }
  if (background && TakeTerminalInForeground()) {
    RedrawEverything();
    idleLooks = 0;
  }
  TakeSignalledBreak();
  Decode(look);
}

bool KeyQueued() {
  DropPastedKeys();
  return queueCount > 0;
}

void NoteMouseWait() { mouseWait = true; }

uint16_t TakeKey() {
  DropPastedKeys();
  mouseWait = false;  // a key ends the wait
  if (queueCount == 0) return 0;
  uint16_t key = queue[queueHead];
  queueHead = (queueHead + 1) % kQueueSize;
  --queueCount;
  return key;
}

bool TakeBreak() {
  TakeSignalledBreak();
  bool was = breakFlag;
  breakFlag = false;
  if (was) breakTaken = true;
  return was;
}

bool BreakEverTaken() { return breakTaken; }

void NoteBreakSignal() { breakSignal = 1; }

int IdleTimeoutMs() {
  if (idleLooks < kBusyLooks) {
    ++idleLooks;
    return 0;
  }
  return kIdleWaitMs;
}

void NoteActivity() { idleLooks = 0; }

}  // namespace terminal
