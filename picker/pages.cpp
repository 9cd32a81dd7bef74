/*
 * Maps 1-based list positions of the running call to screen cells and keeps the range FirstShown
 * to LastShown that is on the page. Scrolling sets FirstShown, lets FillPage derive LastShown and
 * then calls DrawPage, which paints from those fields; AnchorPageToEnd works the other way, from
 * LastShown back. RunningCall must be set before any of it. Each lookup walks the list anew, so no
 * entry pointer is kept here.
 */
#include "picker/pages.h"

#include "picker/entry_text.h"
#include "picker/settings.h"
#include "picker/state.h"
#include "screen/video.h"

namespace {

// Sums are formed in 32 bits and stored only once they are back within the list,
// so no position ever wraps around 16 bits.
int16_t Position(int32_t value) { return static_cast<int16_t>(value); }

// Cell offsets are never negative on the page; 16-bit division suffices.
uint16_t Quotient(int32_t value, uint8_t divisor) {
  return static_cast<uint16_t>(static_cast<uint16_t>(value) / divisor);
}
uint16_t Remainder(int32_t value, uint8_t divisor) {
  return static_cast<uint16_t>(static_cast<uint16_t>(value) % divisor);
}

bool OnPage(const PickerState& s, uint16_t n) {
  return static_cast<int32_t>(n) >= s.FirstShown && static_cast<int32_t>(n) <= s.LastShown;
}

void PutEntry(uint16_t n, uint8_t attribute) {
  const PickerState& s = *RunningCall;
  const DirEntry* entry = EntryAt(n);
  Text<80> cell(" ");
  cell.Append(FormatEntry(*entry, s.FullForm));
  cell.Append(' ');
  PutText(EntryColumn(n), EntryRow(n), attribute, cell);
}

}  // namespace

int32_t PageSize() {
  const PickerState& s = *RunningCall;
  return static_cast<int32_t>(s.Columns) * s.PageRows;
}

DirEntry* EntryAt(uint16_t n) {
  const PickerState& s = *RunningCall;
  // Reversed order starts at ListLast and follows PrevEntry. A position beyond EntryCount, or an
  // empty list, gives null.
  DirEntry* entry = s.ForwardOrder ? s.ListHead : s.ListLast;
  for (uint16_t step = 1; step < n && entry != nullptr; ++step)
    entry = s.ForwardOrder ? entry->NextEntry : entry->PrevEntry;
  return entry;
}

uint8_t EntryRow(uint16_t n) {
  const PickerState& s = *RunningCall;
  const int32_t offset = static_cast<int32_t>(n) - s.FirstShown;
  return static_cast<uint8_t>(s.ListTop + 1 + Quotient(offset, s.Columns));
}

// Cells are 14 columns apart. With FirstShown 6 and 5 columns, entry 13 has offset 7: remainder 2
// puts it at WinLeft + 29, and EntryRow's quotient 1 at ListTop + 2.
uint8_t EntryColumn(uint16_t n) {
  const PickerState& s = *RunningCall;
  const int32_t offset = static_cast<int32_t>(n) - s.FirstShown;
  return static_cast<uint8_t>(s.WinLeft + 1 + Remainder(offset, s.Columns) * 14);
}

Text<80> EntryFileName(uint16_t n) {
  const DirEntry* entry = EntryAt(n);
  Text<80> name = entry->BaseName;
  // The parent entry ".." is stored with an empty extension, so it gets no third dot.
  if (!entry->Extension.Empty()) {
    name.Append('.');
    name.Append(entry->Extension);
  }
  return name;
}

void DrawEntry(uint16_t n) {
  const PickerState& s = *RunningCall;
  if (!OnPage(s, n)) return;
  const DirEntry* entry = EntryAt(n);
  const uint8_t fg = IsDirectory(entry->Attributes) ? Picker.DirFg : Picker.FileFg;
  PutEntry(n, ComposeAttribute(fg, Picker.ListBg));
}

void DrawCurrentEntry(uint16_t n) {
  const PickerState& s = *RunningCall;
  if (!OnPage(s, n)) return;
  PutEntry(n, ComposeAttribute(Picker.HighlightFg, Picker.HighlightBg));
}

void DrawPage() {
  const PickerState& s = *RunningCall;
  // The last row may be partly filled: 23 entries in 5 columns leave 21 to 23 there, and the two
  // cells after them would keep names drawn earlier.
  if (s.LastShown == static_cast<int32_t>(s.EntryCount) && s.Columns > 1)
    BlankRegion(s.WinLeft + 1, s.WinBottom - 1, s.WinRight - 1, s.WinBottom - 1, Picker.FileFg,
                Picker.ListBg);
  for (int32_t n = s.FirstShown; n <= s.LastShown; ++n)
    if (n <= static_cast<int32_t>(s.EntryCount) && n != s.Current)
      DrawEntry(static_cast<uint16_t>(n));
  DrawCurrentEntry(static_cast<uint16_t>(s.Current));
}

void FillPage() {
  PickerState& s = *RunningCall;
  int32_t last = s.FirstShown + PageSize() - 1;
  if (last > static_cast<int32_t>(s.EntryCount)) last = s.EntryCount;
  s.LastShown = Position(last);
}

// Puts LastShown in the bottom row and derives FirstShown. With LastShown 23, 5 columns and 4
// rows, the remainder 2 gives row start 21 and FirstShown 6, so the rows start at 6, 11, 16 and
// 21.
void AnchorPageToEnd() {
  PickerState& s = *RunningCall;
  if (s.Columns == 1) {
    s.FirstShown = Position(s.LastShown - s.PageRows + 1);
  } else {
    // The remainder is unsigned: where int is 16 bits, subtracting it as it is would turn
    // the whole difference unsigned.
    const int32_t rowStart = s.LastShown - static_cast<int32_t>(Remainder(s.LastShown - 1, s.Columns));
    s.FirstShown = Position(rowStart - static_cast<int32_t>(s.Columns) * (s.PageRows - 1));
  }
}

// A step of one whole row keeps entries in their columns. The list's end is not tested here, and
// Current stays as it is, without a highlight once it is off the page.
void ScrollRowDown() {
  PickerState& s = *RunningCall;
  s.FirstShown = Position(s.FirstShown + s.Columns);
  FillPage();
  DrawPage();
}

void ScrollRowUp() {
  PickerState& s = *RunningCall;
  s.FirstShown = Position(s.FirstShown - s.Columns);
  FillPage();
  DrawPage();
}

void ShowFirstPage() {
  PickerState& s = *RunningCall;
  s.FirstShown = 1;
  FillPage();
  s.Current = 1;
  DrawPage();
}

void ShowLastPage() {
  PickerState& s = *RunningCall;
  s.FirstShown = Position(static_cast<int32_t>(s.EntryCount) - s.PageRows + 1);
  s.LastShown = Position(s.EntryCount);
  s.Current = Position(s.EntryCount);
  DrawPage();
}

void MoveHighlight(int16_t n) {
  PickerState& s = *RunningCall;
  // Repainted while Current still names the old entry; afterwards its position would be lost.
  DrawEntry(static_cast<uint16_t>(s.Current));
  s.Current = n;
  DrawCurrentEntry(static_cast<uint16_t>(s.Current));
}
