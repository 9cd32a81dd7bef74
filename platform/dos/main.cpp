// Program entry of NAMECONV.COM, called by start.S with the segment set up.
#include "app/driver.h"
#include "platform/dos/runtime.h"

extern "C" [[noreturn]] void DosMain() {
  dos::InstallHandlers();
  dos::StartHeap();
  dos::SettleReplacement("");  // a rewrite an earlier run left half done here
  RunProgram();
  for (;;) {
  }
}
