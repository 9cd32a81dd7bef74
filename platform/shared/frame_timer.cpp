#include "platform/shared/frame_timer.h"

namespace frame_timer {

void FrameSent(FrameTimer& t, uint32_t nowMs) {
  t.LastFrameMs = nowMs;
  t.StoresSinceLook = 0;
}

// Unsigned differences: right across a wrap of the backend's clock.
bool FrameDue(const FrameTimer& t, uint32_t nowMs) { return nowMs - t.LastFrameMs >= kFrameMs; }

uint32_t MsUntilDue(const FrameTimer& t, uint32_t nowMs) {
  uint32_t since = nowMs - t.LastFrameMs;
  return since >= kFrameMs ? 0 : kFrameMs - since;
}

bool StoreLooks(FrameTimer& t) {
  if (++t.StoresSinceLook < kStoresPerLook) return false;
  t.StoresSinceLook = 0;
  return true;
}

}  // namespace frame_timer
