/*
 * Draws the picker's window and fills it from the directory. LoadDirectory leads: it paints the
 * empty window, scans into the running call's list, then writes the path line and the first page.
 * The window's edges must be computed beforehand. ListTop equal to WinTop means there is no header
 * band, which decides between path line and separator.
 */
#include "picker/window.h"

#include "picker/pages.h"
#include "picker/scan.h"
#include "picker/settings.h"
#include "picker/state.h"
#include "screen/video.h"

namespace {

void DrawShadow(const PickerState& s) {
  if (s.WinBottom >= ScreenRows || s.WinRight >= 80) return;
  const Text<1> block("\xDB");
  for (int row = s.WinTop + 1; row <= s.WinBottom + 1; ++row)
    PutText(static_cast<uint8_t>(s.WinRight + 1), static_cast<uint8_t>(row), ShadowAttribute,
            block);
  // Starts one column in and ends under WinRight: edges 10 and 70 give 60 blocks in columns 11 to
  // 70, and the loop above has filled the corner at 71.
  PutText(static_cast<uint8_t>(s.WinLeft + 1), static_cast<uint8_t>(s.WinBottom + 1),
          ShadowAttribute, RepeatChar(static_cast<uint8_t>(s.WinRight - s.WinLeft), '\xDB'));
}

void DrawSeparator(const PickerState& s) {
  const uint8_t style = Picker.FrameStyle;
  DrawHorizontalLine(static_cast<uint8_t>(s.WinLeft + 1), static_cast<uint8_t>(s.WinRight - 1),
                     s.ListTop, Picker.FrameFg, Picker.FrameBg, style);
  char left = ' ', right = ' ';
  // Styles 6 to 9 are 1 to 4 with a shadow and share their junctions; other styles get blanks.
  switch (style) {
    case 1: case 6: left = '\xC3'; right = '\xB4'; break;
    case 2: case 7: left = '\xCC'; right = '\xB9'; break;
    case 3: case 8: left = '\xC7'; right = '\xB6'; break;
    case 4: case 9: left = '\xC6'; right = '\xB5'; break;
    default: break;
  }
  const uint8_t attribute = ComposeAttribute(Picker.FrameFg, Picker.FrameBg);
  Text<1> junction;
  junction.Append(left);
  PutText(s.WinLeft, s.ListTop, attribute, junction);
  junction.SetAt(1, right);
  PutText(s.WinRight, s.ListTop, attribute, junction);
}

}  // namespace

void DrawPickerWindow() {
  const PickerState& s = *RunningCall;
  const int16_t left = s.WinLeft, right = s.WinRight;
  if (s.ListTop == s.WinTop) {
    BlankRegion(left, s.WinTop, right, s.WinBottom, Picker.FileFg, Picker.ListBg);
  } else {
    BlankRegion(left, s.WinTop, right, s.ListTop - 1, Picker.FrameFg, Picker.FrameBg);
    BlankRegion(left, s.ListTop, right, s.WinBottom, Picker.FileFg, Picker.ListBg);
  }

  const uint8_t style = Picker.FrameStyle;
  if (style >= 5 && style <= 9) {
    DrawFrame(left, s.WinTop, right, s.WinBottom, Picker.FrameFg, Picker.FrameBg, style - 5);
    DrawShadow(s);
  } else {
    DrawFrame(left, s.WinTop, right, s.WinBottom, Picker.FrameFg, Picker.FrameBg, style);
  }

  if (s.ListTop > s.WinTop) DrawSeparator(s);
}

void DrawHeader() {
  const PickerState& s = *RunningCall;
  if (s.ListTop != s.WinTop) return;  // the band has no path line
  Text<80> line = s.DirPath;
  line.Append(s.FileMask);
  const unsigned room = static_cast<unsigned>(s.WinRight - s.WinLeft - 2);
  if (line.Length > room) {
    // Keep the end of the path, the part that tells folders apart.
    Text<80> cut("\x11");
    // With edges 10 and 50 the room is 38: a line of 45 becomes the marker and its last 37
    // characters, ending just inside the right border.
    cut.Append(line.Chars + (line.Length - (room - 1)), room - 1);
    line = cut;
  }
  PutText(static_cast<uint8_t>(s.WinLeft + 2), s.WinTop,
          ComposeAttribute(Picker.FrameFg, Picker.FrameBg), line);
}

// An earlier list must be released with FreeEntries first: at count 0 AddEntry refills the
// existing head and clears its links, losing the nodes behind it.
void LoadDirectory() {
  PickerState& s = *RunningCall;
  const uint8_t mask = Picker.AttrMask & 0x37;
  DrawPickerWindow();
  s.EntryCount = 0;

  const uint8_t filesOnly = static_cast<uint8_t>(mask & ~0x10);
  // Directories are read first and with "*.*", so the file mask does not hide them. The second
  // pass drops their bit, or matching ones would be listed twice: 0x31 gives passes 0x10 and 0x21.
  if ((Picker.ShowDirs != 0 || Picker.PickDirs != 0) && (mask & 0x10) != 0) {
    ScanDirectory("*.*", 0x10);
    if (mask != 0x10) ScanDirectory(s.FileMask, filesOnly);
  } else {
    ScanDirectory(s.FileMask, filesOnly);
  }

  DrawHeader();
  // This text is as long as "Reading files" and covers it completely.
  if (s.EntryCount == 0)
    PutText(static_cast<uint8_t>(s.WinLeft + 2), static_cast<uint8_t>(s.ListTop + 1),
            ComposeAttribute(Picker.FileFg, Picker.ListBg), Text<13>("No files ... "));
  else
    ShowFirstPage();
}
