/*
 * Holds the pointer to the running call's state and empties a state before its first use.
 */
#include "picker/state.h"

PickerState* RunningCall = nullptr;

void ClearPickerState(PickerState& state) {
  state.Request.Clear();
  state.WinLeft = state.WinRight = state.WinTop = state.ListTop = state.WinBottom = 0;
  state.PageRows = 0;
  state.StartDir.Clear();
  // Not zero, because EntryRow and EntryColumn divide by it.
  state.Columns = 1;
  state.FirstShown = state.LastShown = state.Current = 0;
  state.FullForm = true;
  state.DirPath.Clear();
  state.FileMask.Clear();
  // FreeEntries walks and releases whatever ListHead points to.
  state.ListHead = state.ListLast = state.ListTail = nullptr;
  state.ResultPath.Clear();
  state.EntryCount = 0;
  state.SaveBuffer = nullptr;
  state.SavedCursor = CursorState{0, 0, 0, 0};
  state.ForwardOrder = true;
  state.Result = 0;
}
