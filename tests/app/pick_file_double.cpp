/*
 * Defines StartPicker and PickFile so that they record what they find in Calls and answer from
 * Next. Both are globals that outlive a test, so Reset has to run before each one or counts and
 * answers carry over.
 */
#include "tests/app/pick_file_double.h"

#include "picker/pick_file.h"
#include "platform/console.h"
#include "platform/sim/sim.h"
#include "screen/keys.h"
#include "screen/video.h"

namespace pick_double {

Setup Next;
Seen Calls;

void Reset() {
  Next = Setup();
  Calls = Seen();
}

}  // namespace pick_double

void StartPicker() {
  using pick_double::Calls;
  ++Calls.StartPickerCalls;
  Calls.ScreenRowsSeen = ScreenRows;
  Calls.VideoSegmentSeen = VideoSegment;
  Calls.MousePresentSeen = MousePresent;
  Calls.ConsoleRowsSeen = ConsoleRows();
}

Text<80> PickFile(const Text<80>& request, int16_t& result) {
  using pick_double::Calls;
  using pick_double::Next;
  ++Calls.PickFileCalls;
  // False if StartPicker has not run yet, and also if it ran twice.
  Calls.PickerStartedFirst = Calls.StartPickerCalls == 1;
  Calls.Request.assign(request.Chars, request.Length);
  for (int row = 1; row <= 4; ++row) Calls.ScreenRows[row - 1] = sim::TextAt(1, row);
  // The codes are thrown away; the screen rows were copied before this wait.
  for (int i = 0; i < Next.KeysToRead; ++i) ReadKeyCode();
  result = Next.Result;
  return Text<80>(Next.Path.c_str());
}
