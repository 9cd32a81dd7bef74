// The program end group of machine.h in the page: the last words go to the page, the
// module stops for good (the page shows that the program has ended).
#include "platform/machine.h"
#include "platform/web/imports.h"
#include "platform/web/web_pc.h"

namespace {

// A file begun but not closed is dropped: its old bytes stay as they were.
void (*abandon)() = nullptr;

}  // namespace

namespace web {

void OnProgramEnd(void (*drop)()) { abandon = drop; }

}  // namespace web

namespace machine {

void RestoreStartupState() {
  if (abandon) abandon();
}

void WriteStandardOutput(const char* bytes, uint16_t count) { WebStandardOutput(bytes, count); }

void EndProgram(uint8_t code) {
  RestoreStartupState();
  WebProgramEnd(code);
  __builtin_trap();  // the page stops calling in once it has been told
}

}  // namespace machine
