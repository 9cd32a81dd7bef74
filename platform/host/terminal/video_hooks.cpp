// The terminal's side of the video group: the emulated PC's video, shown by the presenter.
#include "platform/host/terminal/emulated_pc.h"
#include "platform/host/terminal/presenter.h"
#include "platform/shared/video_memory.h"

namespace video_memory {

VideoPc& EmulatedScreen() { return terminal::Pc; }
void RedrawEverything() { terminal::RedrawEverything(); }
void PresentIfDue() { terminal::PresentIfDue(); }

}  // namespace video_memory
