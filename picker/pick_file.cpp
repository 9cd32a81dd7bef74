/*
 * Runs one choice from start to finish: a fresh state becomes RunningCall, the screen is saved,
 * the request split, the directory loaded and the keys handled, then screen and heap are given
 * back.
 */
#include "picker/pick_file.h"

#include "picker/geometry.h"
#include "picker/key_loop.h"
#include "picker/paths.h"
#include "picker/screen_state.h"
#include "picker/settings.h"
#include "picker/state.h"
#include "picker/window.h"
#include "platform/machine.h"

Text<80> PickFile(const Text<80>& request, int16_t& result) {
  PickerState state;
  ClearPickerState(state);
  // Lets a nested call hand back its caller's state; each return must restore it, since state ends
  // with this function.
  PickerState* const outer = RunningCall;
  RunningCall = &state;

  state.Request = request;
  OutOfMemory = false;
  state.FullForm = Picker.StartFull != 0;
  state.ForwardOrder = Picker.ListOrder == 1;
  state.Columns = state.FullForm ? 1 : Picker.BriefColumns;

  SaveScreenState();
  if (OutOfMemory) {
    result = 2;
    RunningCall = outer;
    return Text<80>();
  }

  const uint8_t drive = machine::CurrentDrive();
  if (!ReadDriveDirectory(0, static_cast<char>('A' + drive), state.StartDir)) {
    RestoreScreenState();
    result = 99;
    RunningCall = outer;
    return Text<80>();
  }

  state.Result = 0;
  SplitRequest();
  ComputeGeometry(state);
  LoadDirectory();
  if (OutOfMemory) {
    state.Result = 2;
    state.ResultPath.Clear();
  } else {
    PickerKeyLoop();
  }
  // Also frees the entries and clears OutOfMemory, so the flag has to be tested before this.
  RestoreScreenState();

  result = state.Result;
  RunningCall = outer;
  return state.Result == 0 ? state.ResultPath : Text<80>();
}
