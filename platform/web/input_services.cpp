// The keyboard, break and time groups of machine.h in the page, and the shared mouse
// group's hooks: the page's script feeds keys and pointer events in while the program
// waits.
#include "platform/machine.h"
#include "platform/web/exports.h"
#include "platform/web/imports.h"
#include "platform/web/web_pc.h"

namespace {

// A BIOS buffer bigger than a PC's 15 keys: keys typed while the program works wait.
constexpr unsigned kBufferSize = 64;
uint16_t buffer[kBufferSize];
unsigned head = 0, count = 0;
bool breakPressed = false;

// A poll that finds nothing gives the page this long before it looks again.
constexpr uint32_t kIdleMs = 50;

}  // namespace

namespace web {

MouseDriver Mouse;

bool KeyQueued() { return count > 0; }

uint16_t TakeKey() {
  uint16_t key = buffer[head];
  head = (head + 1) % kBufferSize;
  --count;
  return key;
}

void QueueKey(uint16_t key) {
  if (count == kBufferSize) return;  // full: the PC beeps and drops it
  buffer[(head + count) % kBufferSize] = key;
  ++count;
}

void NoteBreak() { breakPressed = true; }

void WaitForInput(uint32_t ms) { WebIdle(ms); }

}  // namespace web

// A key the page saw go down: see BrowserKey. Returns 1 when it became a key or a break.
WEB_EXPORT(key_down)
uint32_t PageKeyDown(uint32_t named, uint32_t control, uint32_t physical, uint32_t character, uint32_t modifiers) {
  web::BrowserKey key{static_cast<uint8_t>(named), static_cast<uint8_t>(control), static_cast<uint8_t>(physical),
                      character, modifiers};
  uint16_t pair = 0;
  switch (web::TranslateBrowserKey(key, pair)) {
    case web::KeyOutcome::Nothing: return 0;
    case web::KeyOutcome::Break: web::NoteBreak(); break;
    case web::KeyOutcome::Key: break;
  }
  web::QueueKey(pair);
  return 1;
}

WEB_EXPORT(pointer_cell) void PagePointerCell(int32_t column, int32_t row) { web::PointerOverCell(web::Mouse, column, row); }

WEB_EXPORT(pointer_button) void PagePointerButton(int32_t column, int32_t row, int32_t button, uint32_t down) {
  web::PointerButton(web::Mouse, column, row, button, down != 0, WebNow());
}

namespace machine {

bool KeyWaiting() {
  if (!web::KeyQueued()) web::WaitForInput(kIdleMs);
  return web::KeyQueued();
}

uint16_t ReadKey() {
  while (!web::KeyQueued()) web::WaitForInput(1000);
  return web::TakeKey();
}

bool BreakPressed() {
  bool pressed = breakPressed;
  breakPressed = false;
  return pressed;
}

void WaitMilliseconds(uint16_t ms) { WebSleep(ms); }
void ToneOn(uint16_t hz) { WebTone(hz); }
void ToneOff() { WebTone(0); }

}  // namespace machine

namespace mouse_driver {

MouseDriver& EmulatedMouse() { return web::Mouse; }
int MouseRows() { return web::Pc.Rows; }
void MouseStarted() {}  // the page sends pointer events from the start
uint32_t MouseNowMs() { return WebNow(); }
// What comes while the page has its turn comes while the program reads.
void WaitForMouseInput() { web::WaitForInput(kIdleMs); }
void MouseRead(uint16_t) {}
void TakeMouseInput() {}  // the page's events come in only while the program waits

}  // namespace mouse_driver
