// The mouse as a source of movement and button codes.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "tests/screen/machine_setup.h"

namespace {

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override {
    StartPc({sim::Adapter::Vga, 3, 24, true});
    ASSERT_TRUE(MousePresent);
    MouseColumnThreshold = 3;  // as the picker sets it
  }
  uint8_t Read() {
    uint8_t code = 0;
    sim::RunResult run = sim::Run([&] { code = ReadKeyCode(); });
    EXPECT_FALSE(run.Ended);
    return code;
  }
};

TEST(MouseStart, PresenceAndThresholds) {
  struct {
    bool Vector, ResetAnswers, Present;
    int Threshold;
  } const cases[] = {{false, true, false, 0}, {true, false, false, 0}, {true, true, true, 1}};
  for (const auto& c : cases) {
    sim::Reset();
    sim::SetMouseInstalled(c.Vector, c.ResetAnswers);
    StartConsole();
    StartVideo();
    StartKeys();
    EXPECT_EQ(MousePresent, c.Present);
    EXPECT_EQ(MouseRowThreshold, c.Threshold);
    EXPECT_EQ(MouseColumnThreshold, c.Threshold);
  }
}

TEST_F(Mouse, PointerCentredAtEveryCall) {
  sim::TypeKey(sim::Key('a'));
  EXPECT_EQ(Read(), 'a');
  EXPECT_EQ(sim::MouseX(), 319);
  EXPECT_EQ(sim::MouseY(), 103);
}

TEST_F(Mouse, ThresholdsFromTheCentre) {
  // The pointer starts on cell (39, 12), one up and left of the centre (40, 13), so the
  // thresholds are reached sooner upwards and to the left. 0: no code, the key wins.
  struct {
    const char* Name;
    int Dx, Dy;
    uint8_t Code;
  } const cases[] = {
      {"still", 0, 0, 0},
      {"up to row 11", 0, -8, 128},
      {"down to row 14", 0, 16, 0},
      {"down to row 15", 0, 17, 129},
      {"left to column 37", -23, 0, 0},
      {"left to column 36", -24, 0, 130},
      {"right to column 43", 32, 0, 0},
      {"right to column 44", 33, 0, 131},
      {"down wins over right", 40, 40, 129},
      {"up wins over left", -40, -40, 128},
      {"right when down falls short", 40, 16, 131},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    sim::MouseStep(c.Dx, c.Dy, 0);
    sim::TypeKey(sim::Key('k'));
    if (c.Code != 0) {
      EXPECT_EQ(Read(), c.Code);
      EXPECT_EQ(sim::ScriptLeft(), 1u);  // the key stays for the next call
    }
    EXPECT_EQ(Read(), 'k');
    EXPECT_EQ(sim::ScriptLeft(), 0u);
  }
}

TEST_F(Mouse, ClickAfterTwoHundredMillisecondsAndHeldButtonRepeats) {
  struct {
    uint16_t Buttons;
    uint8_t Code;
  } const cases[] = {{1, 133}, {2, 132}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Buttons);
    sim::MouseStep(0, 0, c.Buttons);
    uint64_t start = sim::Now();
    EXPECT_EQ(Read(), c.Code);
    EXPECT_GE(sim::Now() - start, 200u);
    EXPECT_LT(sim::Now() - start, 202u);
    EXPECT_EQ(machine::MouseButtonPresses(c.Buttons == 1 ? 0 : 1), 0);  // taken by the read
    // Held down: the next call gives the code again after the next pause.
    start = sim::Now();
    EXPECT_EQ(Read(), c.Code);
    EXPECT_GE(sim::Now() - start, 200u);
    EXPECT_LT(sim::Now() - start, 202u);
    // Let go: nothing more, the key comes through.
    sim::MouseStep(0, 0, 0);
    sim::TypeKey(sim::Key('k'));
    EXPECT_EQ(Read(), 'k');
  }
}

TEST_F(Mouse, BothButtonsGiveNothing) {
  sim::MouseStep(0, 0, 3);
  sim::TypeKey(sim::Key('k'));
  const uint64_t start = sim::Now();
  EXPECT_EQ(Read(), 'k');
  EXPECT_LT(sim::Now() - start, 200u);  // no button pause either
}

TEST_F(Mouse, MovementWinsOverAClick) {
  sim::MouseStep(0, 40, 1);
  EXPECT_EQ(Read(), 129);
  sim::MouseStep(-40, 0, 2);
  EXPECT_EQ(Read(), 130);
}

TEST_F(Mouse, KeysTypedDuringAGestureStayForTheNextCalls) {
  sim::MouseStep(0, 40, 0);
  sim::TypeKeys({sim::Key('x'), sim::Extended(0x48)});
  EXPECT_EQ(Read(), 129);
  EXPECT_EQ(sim::ScriptLeft(), 2u);
  EXPECT_EQ(Read(), 'x');  // the pointer is centred again, so the keys come through
  EXPECT_EQ(Read(), 200);
}

int idleCalls = 0;

TEST_F(Mouse, IdleHookOnEveryPass) {
  idleCalls = 0;
  IdleHook = [] {
    if (++idleCalls == 4) sim::TypeKey(sim::Key('q'));
  };
  EXPECT_EQ(Read(), 'q');
  EXPECT_EQ(idleCalls, 4);
}

TEST(NoMouse, DriverThatDoesNotResetIsLeftAlone) {
  sim::Reset();
  sim::SetMouseInstalled(true, false);
  StartConsole();
  StartVideo();
  StartKeys();
  ASSERT_FALSE(MousePresent);
  sim::TypeKey(sim::Key('a'));
  uint8_t code = 0;
  sim::Run([&] { code = ReadKeyCode(); });
  EXPECT_EQ(code, 'a');
  // Still where the failed reset left it: nothing centred it.
  EXPECT_EQ(sim::MouseX(), 320);
  EXPECT_EQ(sim::MouseY(), 100);
}

}  // namespace
