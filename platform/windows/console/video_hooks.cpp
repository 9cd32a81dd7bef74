// The console's side of the video group: the console PC's video, shown on the console.
#include "platform/windows/console/console_pc.h"
#include "platform/shared/video_memory.h"

namespace video_memory {

VideoPc& EmulatedScreen() { return wincon::Pc; }
void RedrawEverything() { wincon::RedrawEverything(); }
void PresentIfDue() { wincon::PresentIfDue(); }

}  // namespace video_memory
