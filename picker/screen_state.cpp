/*
 * Copies the text screen to a heap block and hides the cursor before the picker draws, then gives
 * both back and frees the entry list. Both calls size the block from ScreenRows, which must not
 * change between them.
 */
#include "picker/screen_state.h"

#include "picker/scan.h"
#include "picker/settings.h"
#include "picker/state.h"
#include "platform/machine.h"
#include "screen/cursor.h"
#include "screen/video.h"

namespace {

// 25 rows make 2000 cells, or 4000 bytes at two bytes a cell.
uint16_t ScreenCells() { return static_cast<uint16_t>(ScreenRows * 80u); }
uint32_t ScreenBytes() { return static_cast<uint32_t>(ScreenRows) * 160u; }

}  // namespace

void SaveScreenState() {
  PickerState& s = *RunningCall;
  if (machine::HeapMaxAvail() < ScreenBytes()) {
    OutOfMemory = true;
    return;
  }
  s.SaveBuffer = static_cast<uint16_t*>(machine::HeapObtain(ScreenBytes()));
  CopyFromScreen(VideoSegment, 0, s.SaveBuffer, ScreenCells());
  CursorState& c = s.SavedCursor;
  QueryCursor(c.Column, c.Row, c.StartLine, c.EndLine);
  HideCursor();
}

void RestoreScreenState() {
  PickerState& s = *RunningCall;
  // Without the setting the picture stays, but cursor and heap are still given back.
  if (Picker.RestoreScreen != 0 && s.SaveBuffer != nullptr)
    CopyToScreen(s.SaveBuffer, VideoSegment, 0, ScreenCells());
  PlaceCursor(s.SavedCursor.Column, s.SavedCursor.Row);
  SetCursorShape(s.SavedCursor.StartLine, s.SavedCursor.EndLine);
  FreeEntries(s);
  if (s.SaveBuffer != nullptr) {
    machine::HeapRelease(s.SaveBuffer, ScreenBytes());
    s.SaveBuffer = nullptr;
  }
}
