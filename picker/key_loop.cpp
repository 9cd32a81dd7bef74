/*
 * Reads one key or mouse code at a time and turns it into a move of the highlight, a change of
 * page or form, or the end of the choice. All of it works on the state behind RunningCall, which
 * must be set first. Entry positions count from 1; FirstShown and LastShown bound the page on
 * screen, and Current is the highlighted entry. Opening a folder replaces the list and the loop
 * goes on, while a finished choice leaves its path in ResultPath.
 */
#include "picker/key_loop.h"

#include "picker/entry_text.h"
#include "picker/geometry.h"
#include "picker/pages.h"
#include "picker/paths.h"
#include "picker/scan.h"
#include "picker/settings.h"
#include "picker/state.h"
#include "picker/window.h"
#include "platform/console.h"
#include "screen/cursor.h"
#include "screen/keys.h"
#include "screen/video.h"

namespace {

// Key codes as ReadKeyCode folds them.
constexpr uint8_t KeyEnter = 13, KeyEscape = 27, KeySpace = 32;
constexpr uint8_t MouseUp = 128, MouseDown = 129, MouseLeft = 130, MouseRight = 131;
constexpr uint8_t MouseRightButton = 132, MouseLeftButton = 133;
// These are keyboard scan codes plus 128: Home is 71 + 128 = 199.
constexpr uint8_t KeyHome = 199, KeyUp = 200, KeyPgUp = 201, KeyLeft = 203, KeyRight = 205;
constexpr uint8_t KeyEnd = 207, KeyDown = 208, KeyPgDn = 209, KeyCtrlEnd = 245,
                  KeyCtrlHome = 247;

int32_t Count(const PickerState& s) { return s.EntryCount; }
// Columns is passed as the divisor, so it must not be 0.
int32_t Mod(int32_t value, uint8_t divisor) {
  return static_cast<uint16_t>(value) % divisor;  // positions are never negative here
}

bool OnFirstRow(const PickerState& s) { return s.Current <= s.Columns; }
// Tests for an entry straight below, not for a further row: with 5 columns and 12 entries, 7 can
// go down to 12 but 8 cannot.
bool NoRowBelow(const PickerState& s) { return s.Current + s.Columns > Count(s); }
// One column needs its own test, since a remainder by 1 is 0 and can't equal 1.
bool InFirstColumn(const PickerState& s) {
  return s.Columns == 1 || Mod(s.Current, s.Columns) == 1;
}
bool InLastColumn(const PickerState& s) { return Mod(s.Current, s.Columns) == 0; }

// The old entry is redrawn before Current moves on. No bound is checked here, so the caller must
// know that the target exists; a target past LastShown scrolls the list instead of only moving the
// highlight.
void StepForward(int32_t by) {
  PickerState& s = *RunningCall;
  DrawEntry(static_cast<uint16_t>(s.Current));
  s.Current = static_cast<int16_t>(s.Current + by);
  if (s.Current > s.LastShown)
    ScrollRowDown();
  else
    DrawCurrentEntry(static_cast<uint16_t>(s.Current));
}

void StepBack(int32_t by) {
  PickerState& s = *RunningCall;
  DrawEntry(static_cast<uint16_t>(s.Current));
  s.Current = static_cast<int16_t>(s.Current - by);
  if (s.Current < s.FirstShown)
    ScrollRowUp();
  else
    DrawCurrentEntry(static_cast<uint16_t>(s.Current));
}

void ToFirstEntry() {
  if (RunningCall->FirstShown == 1)
    MoveHighlight(1);
  else
    ShowFirstPage();
}

// Both positions go back by a page and stop at 1: with a page of 40, FirstShown 21 and Current 30
// both become 1.
void PageBack() {
  PickerState& s = *RunningCall;
  const int32_t size = PageSize();
  if (s.FirstShown > 1) {
    const int32_t first = s.FirstShown - size;
    s.FirstShown = static_cast<int16_t>(first < 1 ? 1 : first);
  }
  FillPage();
  const int32_t current = s.Current - size;
  s.Current = static_cast<int16_t>(current < 1 ? 1 : current);
  DrawPage();
}

// On the last page only the highlight moves, to the last entry. Otherwise the whole page moves on:
// with 100 entries, a page of 40 showing 41 to 80 and Current 75, LastShown is cut from 120 to 100
// and Current from 115 to 100.
void PageForward() {
  PickerState& s = *RunningCall;
  if (s.LastShown >= Count(s)) {
    MoveHighlight(s.LastShown);
    return;
  }
  const int32_t size = PageSize();
  const int32_t first = s.FirstShown + size;
  const int32_t last = s.LastShown + size;
  int32_t current = s.Current + size;
  if (last > Count(s)) {
    s.LastShown = static_cast<int16_t>(Count(s));
    // AnchorPageToEnd takes no argument, so LastShown must be set before the call.
    AnchorPageToEnd();
    if (current > s.LastShown) current = s.LastShown;
  } else {
    s.FirstShown = static_cast<int16_t>(first);
    s.LastShown = static_cast<int16_t>(last);
  }
  s.Current = static_cast<int16_t>(current);
  DrawPage();
}

void SwitchForm() {
  PickerState& s = *RunningCall;
  s.FullForm = !s.FullForm;
  s.Columns = s.FullForm ? 1 : Picker.BriefColumns;
  // The saved screen goes back over the old window before the geometry changes, as the new form
  // may not cover the same area.
  CopyToScreen(s.SaveBuffer, VideoSegment, 0, static_cast<uint16_t>(ScreenRows * 80));
  ComputeGeometry(s);

  // The page size is taken only after the new columns and geometry are set. Pages are then tried
  // from the top until one holds Current, which keeps its value: with a page of 8 and Current 30,
  // the search stops at 25 to 32.
  const int32_t size = PageSize();
  int32_t first = 1;
  for (;;) {
    s.FirstShown = static_cast<int16_t>(first);
    const int32_t last = first + size - 1;
    const bool atEnd = last >= Count(s);
    if (last > Count(s)) {
      s.LastShown = static_cast<int16_t>(Count(s));
      // A list that fits on one page keeps FirstShown at 1.
      if (Count(s) > size) AnchorPageToEnd();
    } else {
      s.LastShown = static_cast<int16_t>(last);
    }
    // The page holding the last entry ends the search whatever Current holds.
    if ((s.FirstShown <= s.Current && s.Current <= s.LastShown) || atEnd) break;
    first += size;
  }
  DrawPickerWindow();
  DrawHeader();
  DrawPage();
}

// Length of SubdirPath(name) with its final backslash, before any cut to 80.
unsigned SubdirLength(const PickerState& s, const Text<80>& name) {
  // "C:\DATA" with "SUB" counts 7 + 1 + 3 + 1 = 12, the length of "C:\DATA\SUB\".
  unsigned length = s.DirPath.Length;
  if (length > 0 && s.DirPath.Last() != '\\') ++length;
  return length + name.Length + 1;
}

// A path too long for DOS: the key was read, but nothing can be done with it.
bool Refuse() {
  // The tone is the only reply. False sends the key loop on to the next key, with the folder and
  // list unchanged.
  Sound(800);
  Delay(200);
  NoSound();
  return false;
}

// Returns true when the choice has ended.
bool ChooseCurrent() {
  PickerState& s = *RunningCall;
  const DirEntry* entry = EntryAt(static_cast<uint16_t>(s.Current));
  const Text<80> name = EntryFileName(static_cast<uint16_t>(s.Current));
  if (!IsDirectory(entry->Attributes)) {
    // A path that DOS would cut names another file: refuse it.
    if (s.DirPath.Length + name.Length > LongestDosPath) return Refuse();
    // The name is appended directly, so DirPath must already end in any separator it needs.
    s.ResultPath = s.DirPath;
    s.ResultPath.Append(name);
    return true;
  }

  if (name == "..") {
    s.DirPath = ParentDir(s.DirPath);
  } else {
    // The new folder keeps its whole name and its final backslash; to be listed, it
    // must also leave room for the search masks.
    const unsigned length = SubdirLength(s, name);
    if (Picker.PickDirs != 0) {
      // The result loses its final backslash, so that one character is not counted.
      if (length - 1 > LongestDosPath) return Refuse();
    } else {
      const unsigned mask = s.FileMask.Length > 3 ? s.FileMask.Length : 3;  // or "*.*"
      if (length + mask > LongestDosPath) return Refuse();
    }
    s.DirPath = AddBackslash(SubdirPath(name));
  }
  // When folders are picked, Enter on a folder ends the choice instead of opening it, and so does
  // "..".
  if (Picker.PickDirs != 0) {
    s.ResultPath = StripBackslash(s.DirPath);
    // "C:" alone names the drive's current directory and "" the current directory:
    // a root keeps its backslash.
    if (s.ResultPath.Empty() || s.ResultPath.Last() == ':') s.ResultPath = s.DirPath;
    return true;
  }
  // DirPath must hold the new folder by now. The entry pointer leads into the list freed here and
  // must not be used afterwards.
  FreeEntries(s);
  LoadDirectory();
  return false;
}

}  // namespace

// Returns true when the choice has ended. The step functions check no limits, so each case tests
// them before it calls.
bool HandlePickerKey(uint8_t code) {
  PickerState& s = *RunningCall;
  switch (code) {
    case KeyDown:
    case MouseDown:
      if (!NoRowBelow(s)) StepForward(s.Columns);
      break;
    case KeyUp:
    case MouseUp:
      if (!OnFirstRow(s)) StepBack(s.Columns);
      break;
    case KeyRight:
      if (s.Current < Count(s)) StepForward(1);
      break;
    case KeyLeft:
      if (s.Current > 1) StepBack(1);
      break;
    // Unlike the Right key, which runs on into the next row and may scroll, the mouse stays within
    // its row and page.
    case MouseRight:
      if (!InLastColumn(s) && s.Current < s.LastShown)
        MoveHighlight(static_cast<int16_t>(s.Current + 1));
      break;
    case MouseLeft:
      if (!InFirstColumn(s)) MoveHighlight(static_cast<int16_t>(s.Current - 1));
      break;
    case KeyHome:
      if (s.FullForm)
        ToFirstEntry();
      else if (!InFirstColumn(s))
        MoveHighlight(static_cast<int16_t>(s.Current - Mod(s.Current - 1, s.Columns)));
      break;
    case KeyEnd:
      if (s.FullForm) {
        if (Count(s) > s.LastShown)
          ShowLastPage();
        else
          MoveHighlight(static_cast<int16_t>(Count(s)));
      } else if (!InLastColumn(s)) {
        // Entry 13 in 5 columns gives 13 + 5 - 3 = 15, cut to LastShown in a short row. The last
        // column is excluded above because its remainder of 0 would lead a whole row further.
        int32_t end = s.Current + s.Columns - Mod(s.Current, s.Columns);
        if (end > s.LastShown) end = s.LastShown;
        MoveHighlight(static_cast<int16_t>(end));
      }
      break;
    case KeyCtrlHome:
      if (s.Current > 1) ToFirstEntry();
      break;
    case KeyCtrlEnd:
      if (s.Current < Count(s)) {
        if (s.LastShown == Count(s)) {
          MoveHighlight(static_cast<int16_t>(Count(s)));
        } else {
          s.LastShown = static_cast<int16_t>(Count(s));
          AnchorPageToEnd();
          s.Current = static_cast<int16_t>(Count(s));
          DrawPage();
        }
      }
      break;
    case KeyPgUp:
      if (s.Current > 1) PageBack();
      break;
    case KeyPgDn:
      if (s.Current < Count(s)) PageForward();
      break;
    case KeySpace:
      if (Picker.AllowFormToggle != 0) SwitchForm();
      break;
    case KeyEnter:
    case MouseLeftButton:
      return ChooseCurrent();
    case KeyEscape:
    case MouseRightButton:
      // When Escape is not allowed, the key is ignored and the loop goes on.
      if (Picker.AllowEscape != 0) {
        s.Result = 1;
        s.ResultPath.Clear();
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

void PickerKeyLoop() {
  PickerState& s = *RunningCall;
  if (s.EntryCount == 0) {
    s.Result = 3;
    PutTextColours(static_cast<uint8_t>(s.WinLeft + 1), static_cast<uint8_t>(s.ListTop + 1),
                   Picker.DirFg, Picker.FrameBg, Text<32>("No files found.... press any key"));
    ReadKeyCode();
    return;
  }
  bool done = false;
  while (!done) {
    // The cast back to uint8_t keeps codes above 127 positive where char is signed, so that 200
    // still matches KeyUp.
    const uint8_t code = static_cast<uint8_t>(UpCase(static_cast<char>(ReadKeyCode())));
    done = HandlePickerKey(code);
    // The key may have opened a folder with nothing to list. That ends the loop with the same
    // result as an empty start, but without the message.
    if (s.EntryCount == 0) {
      s.Result = 3;
      return;
    }
  }
}
