// Any bytes from a terminal: the decoder never crashes, never loops, uses every byte, gives
// no key with a character above 7Fh, and decodes the same whether the bytes come at once
// or one by one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/host/terminal/key_decoder.h"

namespace {

using terminal::DecodeInput;
using terminal::InputEvent;

bool SameEvent(const InputEvent& a, const InputEvent& b) {
  return a.Kind == b.Kind && a.Key == b.Key && a.Mouse.Action == b.Mouse.Action &&
         a.Mouse.Button == b.Mouse.Button && a.Mouse.Column == b.Mouse.Column &&
         a.Mouse.Row == b.Mouse.Row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // All at once, as a terminal gone silent after it.
  size_t at = 0;
  while (at < size) {
    InputEvent whole;
    size_t used = DecodeInput(data + at, size - at, true, whole);
    if (used == 0 || used > size - at) abort();  // a byte left over, or read past the end
    // No key carries a character above 7Fh: the program would read it as a folded key
    // or a mouse code.
    if (whole.Kind == terminal::InputKind::Key && (whole.Key & 0xFF) >= 0x80) abort();

    // The same bytes arriving one at a time, the terminal not yet silent: the decoder
    // waits (0) until it can tell, and then it takes the same bytes for the same event.
    // (Long sequences only once: checking every prefix of them would cost too much.)
    for (size_t have = used > 256 ? used : 1; have <= used; ++have) {
      InputEvent part;
      size_t got = DecodeInput(data + at, have, false, part);
      if (got == 0) continue;
      if (got != used || !SameEvent(part, whole)) abort();
      break;
    }
    at += used;
  }
  return 0;
}
