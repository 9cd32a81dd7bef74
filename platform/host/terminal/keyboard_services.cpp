// The keyboard and break groups of machine.h on a terminal. Every wait of the program
// shows the frame first.
#include "platform/host/terminal/input_pump.h"
#include "platform/host/terminal/presenter.h"
#include "platform/machine.h"

namespace machine {

bool KeyWaiting() {
  if (terminal::Present()) terminal::NoteActivity();
  if (!terminal::KeyQueued()) terminal::PumpInput(terminal::IdleTimeoutMs());
  if (!terminal::KeyQueued()) return false;
  terminal::NoteActivity();
  return true;
}

uint16_t ReadKey() {
  terminal::Present();
  while (!terminal::KeyQueued()) {
    terminal::PumpInput(terminal::kIdleWaitMs);
    terminal::Present();  // a resize may have come meanwhile
  }
  terminal::NoteActivity();
  return terminal::TakeKey();
}

bool BreakPressed() {
  terminal::PumpInput(0);
  return terminal::TakeBreak();
}

}  // namespace machine
