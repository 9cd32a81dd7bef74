// When a backend that draws between the program's waits sends a frame during long work:
// when the last one is kFrameMs old, so that what was drawn before the work began, and
// what the work draws, shows while it runs. Times are the backend's clock in
// milliseconds (any origin; it may wrap).
#pragma once
#include <cstdint>

namespace frame_timer {

constexpr uint32_t kFrameMs = 50;
// Reading the clock at every cell store would cost more than the store: a store looks
// at it once in this many.
constexpr uint16_t kStoresPerLook = 16;

struct FrameTimer {
  uint32_t LastFrameMs = 0;  // the last frame sent, or the last wait that had nothing to send
  uint16_t StoresSinceLook = 0;
};

// A frame went out at nowMs, or the program waited then: long work is measured from its
// last wait, so that after an idle spell the first cells of a change do not go out on
// their own, half a frame before the rest.
void FrameSent(FrameTimer& t, uint32_t nowMs);

// A frame is due at nowMs.
bool FrameDue(const FrameTimer& t, uint32_t nowMs);

// How long from nowMs until a frame is due (0: it is).
uint32_t MsUntilDue(const FrameTimer& t, uint32_t nowMs);

// A cell was stored: true when this store should look at the clock.
bool StoreLooks(FrameTimer& t);

}  // namespace frame_timer
