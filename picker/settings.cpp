/*
 * Holds the picker's settings and its memory flag, all zero until StartPicker fills them. It
 * overwrites every setting, so a program's own choices must be stored after it and before
 * PickFile.
 */
#include "picker/settings.h"

#include "picker/pick_file.h"
#include "screen/keys.h"
#include "screen/video.h"

PickerSettings Picker = {};
bool OutOfMemory = false;

void SetPickerDefaults() {
  const bool mono = VideoSegment == 0xB000;
  Picker.LeftColumn = 0;
  Picker.TopRow = 0;
  Picker.RowsPerPage = 0;
  // The DOS bits for archive, directory and read-only; hidden and system files stay out.
  Picker.AttrMask = 0x31;
  Picker.FrameStyle = 1;
  Picker.FrameFg = mono ? 15 : 7;
  Picker.FrameBg = mono ? 0 : 1;
  Picker.TitleFg = mono ? 15 : 14;
  Picker.ListBg = 0;
  Picker.FileFg = 15;
  Picker.DirFg = mono ? 7 : 14;
  Picker.HighlightFg = 0;
  Picker.HighlightBg = mono ? 7 : 3;
  Picker.AllowEscape = 1;
  Picker.StartFull = 1;
  Picker.BriefColumns = 5;
  Picker.HeaderBand = 0;
  Picker.RestoreScreen = 1;
  Picker.AllowFormToggle = 1;
  Picker.ListOrder = 1;
  Picker.ShowDirs = 1;
  Picker.PickDirs = 0;
}

void StartPicker() {
  SetPickerDefaults();
  // Sideways mouse moves need a wider drift than vertical ones to count.
  MouseColumnThreshold = 3;
}
