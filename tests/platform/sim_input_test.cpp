/*
 * Plays scripted keys and mouse steps through the machine calls and checks that they arrive in
 * script order. Keys and mouse share one script, so an unread key holds back the mouse step behind
 * it. A poll that the script cannot satisfy throws after a set number of tries, and waits move a
 * simulated clock.
 */
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/sim/sim.h"

namespace {

TEST(SimInput, KeysAndMouseStepsPlayInScriptOrder) {
  sim::Reset();
  sim::SetMouseInstalled(true);
  ASSERT_NE(machine::MouseVectorOffset(), 0);
  ASSERT_NE(machine::MouseReset(), 0);
  sim::TypeKey(sim::Key('a'));
  sim::MouseStep(8, 0, 1);
  uint16_t b, x, y;
  machine::MouseGetState(b, x, y);  // the key is first: the mouse has not moved
  EXPECT_EQ(b, 0);
  ASSERT_TRUE(machine::KeyWaiting());
  EXPECT_EQ(machine::ReadKey(), 'a');
  EXPECT_FALSE(machine::KeyWaiting());
  machine::MouseGetState(b, x, y);
  EXPECT_EQ(b, 1);
  // The step of 8 starts from column 320, where the reset left the pointer.
  EXPECT_EQ(x, 328);
  EXPECT_EQ(machine::MouseButtonPresses(0), 1);
  EXPECT_EQ(machine::MouseButtonPresses(0), 0);
}

TEST(SimInput, WaitingPastTheScriptFailsInsteadOfHanging) {
  sim::Reset();
  sim::SetIdlePollLimit(50);
  EXPECT_THROW(
      {
        while (!machine::KeyWaiting()) {
        }
      },
      sim::ScriptExhausted);
  sim::Reset();
  sim::MouseStep(0, 8, 0);  // a mouse step that a keyboard-only wait never takes
  sim::SetIdlePollLimit(50);
  EXPECT_THROW(
      {
        while (!machine::KeyWaiting()) {
        }
      },
      sim::ScriptExhausted);
}

TEST(SimInput, ClockAdvancesWithWaits) {
  sim::Reset();
  machine::WaitMilliseconds(200);
  EXPECT_EQ(sim::Now(), 200u);
}

}  // namespace
