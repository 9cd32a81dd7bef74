// The shared mouse driver as every backend feeds it: the real pointer's cell and the
// buttons held, at the times of the backend's clock.
#include "platform/shared/mouse_driver.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using mouse_driver::kLeft;
using mouse_driver::kMiddle;
using mouse_driver::kReadingGapMs;
using mouse_driver::kRight;
using mouse_driver::MouseDriver;

enum class Op { Reset, Report, Held, Wheel, Start, Read, Place, Presses, Where };

// One step: Report (a column, b row, c held), Held (c held, a != 0: moved), Wheel (a the
// direction), Start, Read (c the buttons it must show), Place (a x, b y), Presses (a the
// button, c the count), Where (a x, b y expected); each at Ms.
struct Step {
  Op What;
  int A = 0, B = 0;
  uint16_t C = 0;
  uint32_t Ms = 10000;
};

Step Reset(int rows) { return {Op::Reset, rows}; }
Step At(int column, int row, uint16_t held = 0, uint32_t ms = 10000) { return {Op::Report, column, row, held, ms}; }
Step Held(uint16_t held, bool moved, uint32_t ms = 10000) { return {Op::Held, moved, 0, held, ms}; }
Step Start(uint32_t ms) { return {Op::Start, 0, 0, 0, ms}; }
Step Read(uint16_t shown, uint32_t ms = 10000) { return {Op::Read, 0, 0, shown, ms}; }
Step Place(int x, int y) { return {Op::Place, x, y}; }
Step Presses(int button, uint16_t count) { return {Op::Presses, button, 0, count}; }
Step Where(int x, int y) { return {Op::Where, x, y}; }
Step Turn(mouse_driver::Wheel w) { return {Op::Wheel, static_cast<int>(w)}; }

struct Case {
  const char* Name;
  std::initializer_list<Step> Steps;
};

void RunCase(const Case& c) {
  MouseDriver m;
  int n = 0;
  for (const Step& s : c.Steps) {
    ++n;
    switch (s.What) {
      case Op::Reset: mouse_driver::ResetMouse(m, s.A); break;
      case Op::Report: mouse_driver::Report(m, s.A, s.B, s.C, s.Ms); break;
      case Op::Held: mouse_driver::ButtonsHeld(m, s.C, s.A != 0, s.Ms); break;
      case Op::Wheel: mouse_driver::TurnWheel(m, static_cast<mouse_driver::Wheel>(s.A)); break;
      case Op::Start: mouse_driver::StartReading(m, s.Ms); break;
      case Op::Read: EXPECT_EQ(mouse_driver::ReadButtons(m, s.Ms), s.C) << c.Name << ", step " << n; break;
      case Op::Place: mouse_driver::PlaceMouse(m, s.A, s.B); break;
      case Op::Presses: EXPECT_EQ(mouse_driver::TakeMousePresses(m, static_cast<uint16_t>(s.A)), s.C) << c.Name << ", step " << n; break;
      case Op::Where:
        EXPECT_EQ(m.X, s.A) << c.Name << ", step " << n;
        EXPECT_EQ(m.Y, s.B) << c.Name << ", step " << n;
        break;
    }
  }
}

// The range of a DOS driver in text mode: 640 by 200 pixels at least, 8 per row on taller
// screens, the pointer at its centre; the reader's re-centred pointer (319, 103) stays
// where it is put, or it would read as a movement up at every call.
TEST(SharedMouseDriver, ResetRangeMovementAndWheel) {
  const Case cases[] = {
      {"10 rows", {Reset(10), Where(320, 100), Place(319, 103), Where(319, 103), Place(9999, 9999), Where(639, 199)}},
      {"25 rows", {Reset(25), Where(320, 100), Place(9999, 9999), Where(639, 199)}},
      {"26 rows", {Reset(26), Where(320, 104), Place(9999, 9999), Where(639, 207)}},
      {"50 rows", {Reset(50), Where(320, 200), Place(-5, -5), Where(0, 0)}},
      // The first report only tells where the real pointer is; each next one moves the
      // virtual pointer by its delta, from wherever the reader put it.
      {"deltas from the placed pointer",
       {Reset(25), At(70, 3), Where(320, 100), Place(319, 103), At(70, 5), Where(319, 119), Place(319, 103),
        At(66, 5), Where(287, 103), At(1, 5), Where(0, 103), At(80, 25), Where(632, 199)}},
      // A reset keeps where the real pointer is: the next report is a delta again.
      {"reset keeps the real cell", {Reset(25), At(10, 10), Reset(25), At(11, 10), Where(328, 100)}},
      // A notch goes beyond the reader's thresholds (1 row, 3 columns).
      {"wheel",
       {Reset(25), Turn(mouse_driver::Wheel::Up), Where(320, 76), Turn(mouse_driver::Wheel::Down), Where(320, 100),
        Turn(mouse_driver::Wheel::Left), Where(272, 100), Turn(mouse_driver::Wheel::Right), Where(320, 100)}},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(SharedMouseDriver, ButtonsLatchOnlyWhileTheProgramReads) {
  const uint32_t gap = kReadingGapMs;
  const Case cases[] = {
      // A click whose press and release come between two reads shows once.
      {"read just before", {Reset(25), Read(0, 10000), At(5, 5, kRight), At(5, 5, 0), Read(kRight), Read(0, 10001)}},
      {"read a second before (an idle wait)",
       {Reset(25), Read(0, 9000), At(5, 5, kLeft), At(5, 5, 0), Read(kLeft), Read(0)}},
      {"read at the limit", {Reset(25), Read(0, 10000 - gap), At(5, 5, kLeft), At(5, 5, 0), Read(kLeft)}},
      {"read long before", {Reset(25), Read(0, 10000 - gap - 1), At(5, 5, kLeft), At(5, 5, 0), Read(0)}},
      // Before any read since the reset: the year field, a click pasted with it.
      {"never read since the reset", {Reset(25), At(5, 5, kLeft), At(5, 5, 0), Read(0), Presses(0, 1)}},
      {"a reset ends the reading",
       {Reset(25), Read(0), Reset(25), At(5, 5, kLeft), At(5, 5, 0), Read(0), Presses(0, 1)}},
      // A read that sleeps in its wait for input reads while it sleeps.
      {"during a sleeping read", {Reset(25), Read(0, 8000), Start(9100), At(5, 5, kLeft), At(5, 5, 0), Read(kLeft)}},
      // The backend's clock may wrap between the read and the click.
      {"across the clock's wrap",
       {Reset(25), Read(0, 0xFFFFFF00u), At(5, 5, kLeft, 0x100), At(5, 5, 0, 0x100), Read(kLeft, 0x100)}},
      {"held shows while down",
       {Reset(25), At(5, 5, kLeft), Read(kLeft), Read(kLeft, 90000), At(5, 5, 0), Read(0, 90001)}},
      // Press counts: every button that goes down, latched or not; a drag is no press.
      {"press counts",
       {Reset(25), At(5, 5, kLeft | kRight), At(6, 5, kLeft | kRight), At(6, 5, kRight), At(6, 5, kLeft | kRight),
        At(6, 5, kMiddle), Presses(0, 2), Presses(0, 0), Presses(1, 1), Presses(2, 1), Presses(3, 0)}},
      {"a reset clears the counts", {Reset(25), At(5, 5, kLeft), Reset(25), Presses(0, 0)}},
      {"bits beyond three buttons are no button", {Reset(25), Read(0), Held(8, false), Read(0), Presses(2, 0)}},
  };
  for (const Case& c : cases) RunCase(c);
}

// A press read with the pointer away from where it was put reads as a movement; held on,
// it must not show as the button once the pointer is put back, or it would choose where
// the user only pointed.
TEST(SharedMouseDriver, APressThatMovesThePointerIsAMovementFirst) {
  const Case cases[] = {
      {"a press five rows away",
       {Reset(25), Read(0, 1000), At(40, 7), Place(319, 103), At(40, 12, kLeft), Where(319, 143), Read(kLeft),
        Place(319, 103), Read(0, 1200), Read(0, 1400), At(40, 12, 0), At(40, 12, kLeft), Read(kLeft, 1500),
        Read(kLeft, 1700)}},
      {"told by the backend",
       {Reset(25), Read(0), Held(kRight, true), Read(kRight), Place(319, 103), Read(0), Held(0, false),
        Held(kRight, false), Read(kRight), Place(319, 103), Read(kRight)}},
      {"a press where the pointer is holds", {Reset(25), Read(0), At(40, 7), At(40, 7, kLeft), Read(kLeft),
                                              Place(319, 103), Read(kLeft)}},
      {"put back before it was read: it shows once",
       {Reset(25), Read(0), At(40, 7), At(40, 9, kLeft), Place(319, 103), Read(kLeft), Place(319, 103), Read(0)}},
  };
  for (const Case& c : cases) RunCase(c);
}

}  // namespace
