// When long work sends a frame: 50 ms after the last one or the last wait, looking at
// the clock once in a few cell stores.
#include "platform/shared/frame_timer.h"

#include <gtest/gtest.h>

namespace {

using frame_timer::kFrameMs;

TEST(FrameTimer, DueFiftyMillisecondsAfterTheLastFrame) {
  const struct {
    uint32_t SentMs, NowMs;
    bool Due;
    uint32_t Left;
  } cases[] = {
      {1000, 1000, false, kFrameMs},
      {1000, 1000 + kFrameMs - 1, false, 1},
      {1000, 1000 + kFrameMs, true, 0},
      {1000, 900000, true, 0},
      {0xFFFFFFF0u, 0xFFFFFFF0u + 10, false, kFrameMs - 10},  // the clock wraps
      {0xFFFFFFF0u, 0x30, true, 0},
  };
  for (const auto& c : cases) {
    frame_timer::FrameTimer t;
    frame_timer::FrameSent(t, c.SentMs);
    EXPECT_EQ(frame_timer::FrameDue(t, c.NowMs), c.Due) << c.SentMs << " " << c.NowMs;
    EXPECT_EQ(frame_timer::MsUntilDue(t, c.NowMs), c.Left) << c.SentMs << " " << c.NowMs;
  }
}

TEST(FrameTimer, AStoreLooksAtTheClockOnceInAFewAndAFrameStartsTheCountAgain) {
  frame_timer::FrameTimer t;
  for (int round = 0; round < 3; ++round) {
    for (uint16_t i = 1; i < frame_timer::kStoresPerLook; ++i) EXPECT_FALSE(frame_timer::StoreLooks(t)) << i;
    EXPECT_TRUE(frame_timer::StoreLooks(t)) << "round " << round;
  }
  for (int i = 0; i < 5; ++i) frame_timer::StoreLooks(t);
  frame_timer::FrameSent(t, 0);
  for (uint16_t i = 1; i < frame_timer::kStoresPerLook; ++i) EXPECT_FALSE(frame_timer::StoreLooks(t)) << i;
  EXPECT_TRUE(frame_timer::StoreLooks(t));
}

}  // namespace
