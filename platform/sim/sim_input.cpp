// The sim's keyboard, mouse driver, clock, speaker and break flag, fed by one script.
#include <algorithm>

#include "platform/machine.h"
#include "platform/sim/sim_state.h"

namespace {

using sim::detail::S;
using sim::detail::ScriptItem;

// Break items at the head of the script set the flag as they are reached.
void TakeBreaks() {
  // Called first by the key, mouse and break calls, so a break never blocks the item behind it.
  // Several breaks in a row merge into one flag.
  auto& script = S().script;
  while (!script.empty() && script.front().kind == ScriptItem::BreakItem) {
    script.pop_front();
    S().breakFlag = true;
  }
}

[[noreturn]] void Exhausted(const char* waitingFor) {
  std::string why = std::string("the program waits for ") + waitingFor + ", but the script ";
  if (S().script.empty())
    why += "has ended";
  else
    why += "holds a mouse step next, which the program does not take";
  throw sim::ScriptExhausted(why);
}

// Every 1000 polls without a key move the clock on by one millisecond, so a program that waits on
// the clock while polling gets ahead. The limit turns an endless wait into an exception; idlePolls
// restarts with each key or mouse step, pollTicks does not.
void IdlePoll() {
  auto& st = S();
  if (++st.pollTicks % 1000 == 0) ++st.now;
  if (++st.idlePolls > st.idlePollLimit) Exhausted("a key");
}

}  // namespace

namespace machine {

// Leaves the key in the script for ReadKey. A mouse step at the head counts as no key, even with
// keys behind it, because the script is taken strictly in order.
bool KeyWaiting() {
  TakeBreaks();
  if (!S().script.empty() && S().script.front().kind == ScriptItem::KeyItem) {
    S().idlePolls = 0;
    return true;
  }
  IdlePoll();
  return false;
}

uint16_t ReadKey() {
  TakeBreaks();
  auto& script = S().script;
  // A blocking read could never return here, so it throws at once without counting idle polls.
  if (script.empty() || script.front().kind != ScriptItem::KeyItem) Exhausted("a key (BIOS read)");
  uint16_t key = script.front().key;
  script.pop_front();
  S().idlePolls = 0;
  return key;
}

uint16_t MouseVectorOffset() { return S().mouseVector ? 0x0E2C : 0x0000; }

uint16_t MouseReset() {
  auto& st = S();
  st.mouseButtons = 0;
  st.presses[0] = st.presses[1] = 0;
  st.mouseX = 320;
  st.mouseY = 100;
  return st.mouseResets ? 0xFFFF : 0x0000;
}

// Takes at most one mouse step per call. With no step at the head it reports the last position and
// buttons again.
void MouseGetState(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  auto& st = S();
  TakeBreaks();
  if (!st.script.empty() && st.script.front().kind == ScriptItem::MouseItem) {
    ScriptItem step = st.script.front();
    st.script.pop_front();
    st.idlePolls = 0;
    st.mouseX = std::clamp(st.mouseX + step.dx, 0, 639);
    st.mouseY = std::clamp(st.mouseY + step.dy, 0, 399);
    for (int b = 0; b < 2; ++b) {
      // Only the change from up to down counts as a press: button states 0, 1, 1, 0, 1 give two
      // presses.
      bool was = (st.mouseButtons >> b) & 1, now = (step.buttons >> b) & 1;
      if (now && !was) ++st.presses[b];
    }
    st.mouseButtons = step.buttons & 3;
  }
  buttons = st.mouseButtons;
  x = static_cast<uint16_t>(st.mouseX);
  y = static_cast<uint16_t>(st.mouseY);
}

void MouseSetPosition(uint16_t x, uint16_t y) {
  S().mouseX = std::clamp<int>(x, 0, 639);
  S().mouseY = std::clamp<int>(y, 0, 399);
}

// Reading the count clears it, so each press is reported once.
uint16_t MouseButtonPresses(uint16_t button) {
  if (button > 1) return 0;
  uint16_t n = S().presses[button];
  S().presses[button] = 0;
  return n;
}

void WaitMilliseconds(uint16_t ms) { S().now += ms; }
void ToneOn(uint16_t hz) { S().tones.push_back(hz); }
// A 0 in the list marks the end of a tone.
void ToneOff() { S().tones.push_back(0); }

bool BreakPressed() {
  TakeBreaks();
  bool was = S().breakFlag;
  S().breakFlag = false;
  return was;
}

}  // namespace machine

namespace sim {

// The cast to uint8_t keeps characters above 0x7F from being sign-extended: 0xE1 becomes 0x00E1,
// not 0xFFE1. Extended keys use the other half, so scan code 0x3B becomes 0x3B00.
uint16_t Key(char c) { return static_cast<uint8_t>(c); }
uint16_t Extended(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }

void TypeKey(uint16_t biosKey) {
  ScriptItem item{ScriptItem::KeyItem};
  item.key = biosKey;
  S().script.push_back(item);
}
void TypeKeys(const std::vector<uint16_t>& keys) {
  for (uint16_t k : keys) TypeKey(k);
}
void TypeText(const std::string& text) {
  for (char c : text) TypeKey(Key(c));
}
void PressBreak() { S().script.push_back(ScriptItem{ScriptItem::BreakItem}); }

// The two answers are separate, so a test can have a vector in place with a driver that does not
// respond to the reset.
void SetMouseInstalled(bool vectorSet, bool resetAnswers) {
  S().mouseVector = vectorSet;
  S().mouseResets = resetAnswers;
}
// dx and dy are relative to the position when the step is taken; buttons is the full state after
// it, not a change.
void MouseStep(int dx, int dy, uint16_t buttons) {
  ScriptItem item{ScriptItem::MouseItem};
  item.dx = dx;
  item.dy = dy;
  item.buttons = buttons;
  S().script.push_back(item);
}
int MouseX() { return S().mouseX; }
int MouseY() { return S().mouseY; }
size_t ScriptLeft() { return S().script.size(); }
void SetIdlePollLimit(uint64_t polls) { S().idlePollLimit = polls; }

uint64_t Now() { return S().now; }
const std::vector<int>& Tones() { return S().tones; }

}  // namespace sim
