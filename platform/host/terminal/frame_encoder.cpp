#include "platform/host/terminal/frame_encoder.h"

#include "platform/shared/cp437.h"

namespace terminal {

void OutputBuffer::Put(char c) {
  if (Length < Capacity)
    Bytes[Length++] = c;
  else
    Overflowed = true;
}

void OutputBuffer::Put(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) Put(s[i]);
}

void OutputBuffer::Put(const char* s) {
  while (*s != '\0') Put(*s++);
}

void OutputBuffer::PutNumber(unsigned value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) Put(digits[--n]);
}

namespace {

constexpr uint32_t kKnown = 1u << 16;
constexpr uint32_t kCursorCell = 1u << 17;  // sent reversed, with its colours swapped
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kPlainLook = 0x07;  // light grey on black; in mono, no rendition at all

unsigned Digits(unsigned v) {
  unsigned n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// "ESC [ n X" with n = 1 written as nothing.
unsigned SequenceCost(unsigned n) { return n == 1 ? 3 : 3 + Digits(n); }

void PutSequence(OutputBuffer& out, unsigned n, char final) {
  out.Put("\x1b[", 2);
  if (n != 1) out.PutNumber(n);
  out.Put(final);
}

uint8_t GlyphOf(uint32_t cell) { return static_cast<uint8_t>(cell & 0xFF); }
uint8_t LookOfCell(uint32_t cell) { return static_cast<uint8_t>(cell >> 8 & 0xFF); }

// PC colours count blue as bit 0, ANSI counts red as bit 0.
unsigned AnsiColour(unsigned pc) { return (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2; }

// Parameters of SGR to go from one look to another; pen unknown: from scratch.
struct Sgr {
  char Bytes[24];
  unsigned Length = 0;
  void Param(unsigned v) {
    if (Length > 0) Bytes[Length++] = ';';
    char d[4];
    int n = 0;
    do {
      d[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0) Bytes[Length++] = d[--n];
  }
};

void ColourParams(Sgr& sgr, bool known, uint8_t from, uint8_t to) {
  if (!known) sgr.Param(0);
  unsigned fg = to & 0x0F, bg = to >> 4 & 0x07;
  if (!known || (from & 0x0F) != fg)
    sgr.Param(fg < 8 ? 30 + AnsiColour(fg) : 90 + AnsiColour(fg & 7));
  if (!known || (from >> 4 & 0x07) != bg) sgr.Param(40 + AnsiColour(bg));
  bool blink = to & 0x80;
  if (!known ? blink : (from & 0x80) != (to & 0x80)) sgr.Param(blink ? 5 : 25);
}

void MonoParams(Sgr& sgr, bool known, uint8_t from, uint8_t to) {
  struct Flag {
    uint8_t Bit;
    unsigned On, Off;
  };
  static constexpr Flag kFlags[] = {
      {kMonoBold, 1, 22}, {kMonoUnderline, 4, 24}, {kMonoReverse, 7, 27}, {kMonoBlink, 5, 25}};
  Sgr fromScratch;
  fromScratch.Param(0);
  for (const Flag& f : kFlags)
    if (to & f.Bit) fromScratch.Param(f.On);
  if (!known) {
    sgr = fromScratch;
    return;
  }
  Sgr step;
  for (const Flag& f : kFlags)
    if ((from & f.Bit) != (to & f.Bit)) step.Param(to & f.Bit ? f.On : f.Off);
  sgr = step.Length <= fromScratch.Length ? step : fromScratch;
}

class RowWriter {
 public:
  RowWriter(FrameState& s, const uint8_t* cells, int columns, OutputBuffer& out,
            int cursorRow = -1, int cursorColumn = -1)
      : s_(s),
        cells_(cells),
        columns_(columns),
        out_(out),
        cursorRow_(cursorRow),
        cursorColumn_(cursorColumn) {}

  uint32_t Wanted(int row, int column) const {
    if (row == cachedRow_) return cached_[column];
    return Compute(row, column);
  }

  uint32_t Compute(int row, int column) const {
    const uint8_t* cell = cells_ + (row * kScreenColumns + column) * 2;
    uint8_t glyph = cell[0];
    uint8_t look = LookOf(s_.Mono, cell[1], glyph);
    if (glyph == 0) glyph = kBlank;  // the PC shows 00h as a blank, and so do we
    uint32_t cursor = row == cursorRow_ && column == cursorColumn_ ? kCursorCell : 0;
    return kKnown | cursor | static_cast<uint32_t>(look) << 8 | glyph;
  }

  bool Changed(int row, int column) const { return s_.Shown[row][column] != Wanted(row, column); }

  void SetPen(uint8_t look) {
    if (s_.PenKnown && s_.Pen == look) return;
    Sgr sgr;
    if (s_.Mono)
      MonoParams(sgr, s_.PenKnown, s_.Pen, look);
    else
      ColourParams(sgr, s_.PenKnown, s_.Pen, look);
    out_.Put("\x1b[", 2);
    out_.Put(sgr.Bytes, sgr.Length);
    out_.Put('m');
    s_.PenKnown = true;
    s_.Pen = look;
  }

  // The look in reverse video: the background colour as the foreground and the other
  // way round. The pen is not one of the looks afterwards.
  void SetSwappedPen(uint8_t look) {
    unsigned fg = look & 0x0F, bg = look >> 4 & 0x07;
    Sgr sgr;
    sgr.Param(0);
    sgr.Param(7);
    sgr.Param(30 + AnsiColour(bg));
    sgr.Param(fg < 8 ? 40 + AnsiColour(fg) : 100 + AnsiColour(fg & 7));
    if (look & 0x80) sgr.Param(5);
    out_.Put("\x1b[", 2);
    out_.Put(sgr.Bytes, sgr.Length);
    out_.Put('m');
    s_.PenKnown = false;
  }

  // Bytes to rewrite columns [from, to) of a row as they are shown, or -1 when that
  // would change them or the pen.
  int RewriteCost(int row, int from, int to) const {
    if (!s_.PenKnown || to - from > 8) return -1;
    int cost = 0;
    for (int c = from; c < to; ++c) {
      uint32_t shown = s_.Shown[row][c];
      if (shown == 0 || shown != Wanted(row, c) || LookOfCell(shown) != s_.Pen ||
          (shown & kCursorCell))
        return -1;
      cost += static_cast<int>(Cp437Utf8Length(GlyphOf(shown)));
    }
    return cost;
  }

  // The cheapest way to reach a column from another on the same row.
  enum class Horizontal { None, Forward, Back, Rewrite, Return };
  int HorizontalCost(int row, int from, int to, Horizontal& how) const {
    if (from == to) {
      how = Horizontal::None;
      return 0;
    }
    if (to > from) {
      int best = static_cast<int>(SequenceCost(static_cast<unsigned>(to - from)));
      how = Horizontal::Forward;
      int rewrite = RewriteCost(row, from, to);
      if (rewrite >= 0 && rewrite <= best) {
        best = rewrite;
        how = Horizontal::Rewrite;
      }
      return best;
    }
    int best = static_cast<int>(SequenceCost(static_cast<unsigned>(from - to)));
    how = Horizontal::Back;
    int viaReturn = 1 + (to == 0 ? 0 : static_cast<int>(SequenceCost(static_cast<unsigned>(to))));
    if (viaReturn < best) {
      best = viaReturn;
      how = Horizontal::Return;
    }
    return best;
  }

  int CupCost(int row, int column) const {
    return static_cast<int>(4 + Digits(static_cast<unsigned>(row + 1)) +
                            Digits(static_cast<unsigned>(column + 1)));
  }

  int VerticalCost(int row) const {
    if (row == s_.CursorRow) return 0;
    if (row == s_.CursorRow + 1) return 1;
    return static_cast<int>(SequenceCost(
        static_cast<unsigned>(row > s_.CursorRow ? row - s_.CursorRow : s_.CursorRow - row)));
  }

  // What MoveTo would send, in bytes.
  int MoveCost(int row, int column) const {
    if (s_.CursorKnown && s_.CursorRow == row && s_.CursorColumn == column) return 0;
    int cup = CupCost(row, column);
    if (!s_.CursorKnown) return cup;
    Horizontal how;
    int relative = VerticalCost(row) + HorizontalCost(row, s_.CursorColumn, column, how);
    return relative < cup ? relative : cup;
  }

  // What SetPen would send, in bytes.
  int PenCost(uint8_t look) const {
    if (s_.PenKnown && s_.Pen == look) return 0;
    Sgr sgr;
    if (s_.Mono)
      MonoParams(sgr, s_.PenKnown, s_.Pen, look);
    else
      ColourParams(sgr, s_.PenKnown, s_.Pen, look);
    return static_cast<int>(3 + sgr.Length);
  }

  // The first cell of a row that differs from what is shown; -1 when none does.
  int FirstChanged(int row) const {
    for (int column = 0; column < columns_; ++column)
      if (Changed(row, column)) return column;
    return -1;
  }

  void MoveTo(int row, int column) {
    if (s_.CursorKnown && s_.CursorRow == row && s_.CursorColumn == column) return;
    int cup = CupCost(row, column);
    if (s_.CursorKnown) {
      int vertical = VerticalCost(row);
      Horizontal how;
      int horizontal = HorizontalCost(row, s_.CursorColumn, column, how);
      if (vertical + horizontal < cup) {
        if (row == s_.CursorRow + 1)
          out_.Put('\n');  // output processing is off: a bare line feed
        else if (row > s_.CursorRow)
          PutSequence(out_, static_cast<unsigned>(row - s_.CursorRow), 'B');
        else if (row < s_.CursorRow)
          PutSequence(out_, static_cast<unsigned>(s_.CursorRow - row), 'A');
        int from = s_.CursorColumn;
        switch (how) {
          case Horizontal::None: break;
          case Horizontal::Forward:
            PutSequence(out_, static_cast<unsigned>(column - from), 'C');
            break;
          case Horizontal::Back:
            PutSequence(out_, static_cast<unsigned>(from - column), 'D');
            break;
          case Horizontal::Return:
            out_.Put('\r');
            if (column > 0) PutSequence(out_, static_cast<unsigned>(column), 'C');
            break;
          case Horizontal::Rewrite:
            for (int c = from; c < column; ++c) PutGlyph(GlyphOf(s_.Shown[row][c]));
            break;
        }
        s_.CursorRow = row;
        s_.CursorColumn = column;
        return;
      }
    }
    out_.Put("\x1b[", 2);
    out_.PutNumber(static_cast<unsigned>(row + 1));
    out_.Put(';');
    out_.PutNumber(static_cast<unsigned>(column + 1));
    out_.Put('H');
    s_.CursorKnown = true;
    s_.CursorRow = row;
    s_.CursorColumn = column;
  }

  void PutGlyph(uint8_t glyph) {
    char utf8[3];
    out_.Put(utf8, Cp437Utf8(glyph, utf8));
  }

  // Writes one cell at the cursor, which must stand on it.
  void WriteCell(int row, int column) {
    uint32_t want = Wanted(row, column);
    if (want & kCursorCell)
      SetSwappedPen(LookOfCell(want));
    else
      SetPen(LookOfCell(want));
    PutGlyph(GlyphOf(want));
    s_.Shown[row][column] = want;
    if (column + 1 < s_.TermColumns) {
      s_.CursorColumn = column + 1;
    } else {
      s_.CursorKnown = false;  // the last column: where the cursor stays is not agreed on
    }
  }

  bool EraseAllowed(uint8_t look) const {
    if (s_.Mono) return look == 0;
    return s_.Bce && (look & 0x80) == 0;  // erased cells never blink
  }

  // At a changed blank whose look may be erased with: erase the run of cells of that look
  // first and write only what is not blank, when that is shorter than writing it all.
  bool TryErase(int row, int column) {
    uint32_t first = Wanted(row, column);
    uint8_t look = LookOfCell(first);
    if (GlyphOf(first) != kBlank || !EraseAllowed(look) || (first & kCursorCell))
      return false;  // runs begin blank
    int end = column;
    int lastChanged = column;
    while (end < columns_ && LookOfCell(Wanted(row, end)) == look &&
           !(Wanted(row, end) & kCursorCell)) {
      if (Changed(row, end)) lastChanged = end;
      ++end;
    }
    end = lastChanged + 1;

    // Writing as usual: the changed cells, skipping over unchanged stretches.
    // Erasing first: the erase, every glyph that is not blank, skips over the blanks.
    int plain = 0, covered = static_cast<int>(SequenceCost(static_cast<unsigned>(end - column)));
    int unchangedCells = 0, unchangedBytes = 0, blankRun = 0;
    bool changedBlank = false;
    for (int c = column; c < end; ++c) {
      uint8_t glyph = GlyphOf(Wanted(row, c));
      int length = static_cast<int>(Cp437Utf8Length(glyph));
      if (Changed(row, c)) {
        if (unchangedCells > 0) {
          int skip = static_cast<int>(SequenceCost(static_cast<unsigned>(unchangedCells)));
          plain += unchangedBytes < skip ? unchangedBytes : skip;
          unchangedCells = unchangedBytes = 0;
        }
        plain += length;
        if (glyph == kBlank) changedBlank = true;
      } else {
        ++unchangedCells;
        unchangedBytes += length;
      }
      if (glyph == kBlank) {
        ++blankRun;
        continue;
      }
      if (blankRun > 0) {
        int skip = static_cast<int>(SequenceCost(static_cast<unsigned>(blankRun)));
        covered += blankRun < skip ? blankRun : skip;
        blankRun = 0;
      }
      covered += length;
    }
    if (!changedBlank) return false;
    if (blankRun > 0 && end < columns_ && Changed(row, end)) {
      // The writing goes on right after the run: the cursor has to get there.
      int skip = static_cast<int>(SequenceCost(static_cast<unsigned>(blankRun)));
      covered += blankRun < skip ? blankRun : skip;
    }
    if (covered >= plain) return false;

    SetPen(look);
    PutSequence(out_, static_cast<unsigned>(end - column), 'X');
    for (int c = column; c < end; ++c)
      s_.Shown[row][c] = kKnown | static_cast<uint32_t>(look) << 8 | kBlank;
    return true;
  }

  void Row(int row) {
    // The row's cells as the terminal should show them, worked out once.
    cachedRow_ = -1;
    for (int column = 0; column < columns_; ++column) cached_[column] = Compute(row, column);
    cachedRow_ = row;
    for (int column = 0; column < columns_; ++column) {
      if (!Changed(row, column)) continue;
      MoveTo(row, column);
      if (TryErase(row, column) && !Changed(row, column)) continue;
      WriteCell(row, column);
    }
  }

 private:
  FrameState& s_;
  const uint8_t* cells_;
  int columns_;
  OutputBuffer& out_;
  int cursorRow_, cursorColumn_;  // the cell sent reversed, -1 for none
  int cachedRow_ = -1;
  uint32_t cached_[kScreenColumns] = {};
};

// The look that most blank cells want, so that erasing the screen leaves little to write.
uint8_t CommonBlankLook(const FrameState& s, const uint8_t* cells, int rows) {
  uint16_t counts[256] = {};
  for (int i = 0; i < rows * kScreenColumns; ++i) {
    uint8_t glyph = cells[i * 2];
    uint8_t look = LookOf(s.Mono, cells[i * 2 + 1], glyph);
    if ((glyph == kBlank || glyph == 0) && (look & 0x80) == 0) ++counts[look];
  }
  unsigned best = kPlainLook;
  for (unsigned look = 0; look < 256; ++look)
    if (counts[look] > counts[best]) best = look;
  return static_cast<uint8_t>(best);
}

}  // namespace

uint8_t LookOf(bool mono, uint8_t attribute, uint8_t& character) {
  if (!mono) return attribute;
  uint8_t look = (attribute & 0x80) ? kMonoBlink : 0;
  if ((attribute & 0x77) == 0x00) {  // 00h, 08h, 80h, 88h: nothing shows
    character = kBlank;
    return 0;
  }
  if ((attribute & 0x77) == 0x70) return static_cast<uint8_t>(look | kMonoReverse);
  if (attribute & 0x08) look |= kMonoBold;
  if ((attribute & 0x07) == 0x01) look |= kMonoUnderline;
  return look;
}

void ResetFrame(FrameState& s, bool mono, bool bce, int termRows, int termColumns) {
  s.Mono = mono;
  s.Bce = bce;
  s.TermRows = termRows;
  s.TermColumns = termColumns;
  s.NeedsClear = true;
  int rows = termRows < kMaxScreenRows ? termRows : kMaxScreenRows;
  for (int r = 0; r < rows; ++r)
    for (uint32_t& cell : s.Shown[r]) cell = 0;
  s.PenKnown = false;
  s.Pen = 0;
  s.CursorKnown = false;
  s.CursorShown = -1;
}

void EncodeFrame(FrameState& s, const uint8_t* cells, int rows, const CursorView& cursor,
                 OutputBuffer& out) {
  if (rows > kMaxScreenRows) rows = kMaxScreenRows;
  int visibleRows = rows < s.TermRows ? rows : s.TermRows;
  int columns = kScreenColumns < s.TermColumns ? kScreenColumns : s.TermColumns;

  if (s.NeedsClear) {
    // Erase everything in the most common blank look; what erasing gives is then known.
    uint8_t look = s.Mono ? 0 : CommonBlankLook(s, cells, rows);
    bool known = s.Mono || s.Bce;
    s.PenKnown = false;
    RowWriter pen(s, cells, columns, out);
    pen.SetPen(look);
    out.Put("\x1b[2J", 4);
    int shownRows = s.TermRows < kMaxScreenRows ? s.TermRows : kMaxScreenRows;
    for (int r = 0; r < shownRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c)
        s.Shown[r][c] =
            known && c < s.TermColumns ? kKnown | static_cast<uint32_t>(look) << 8 | kBlank : 0;
    s.NeedsClear = false;
  }

  // Rows in the order that costs least to get to: the next one is the changed row whose
  // first changed cell is the cheapest to reach and to give its look (the top one of
  // equals). A highlight that moves down then needs one colour change, not two: the row
  // in the colour of the pen goes first, the cursor moving up if need be.
  bool show = cursor.Visible && cursor.Row < visibleRows && cursor.Column < columns;
  bool reversed = show && s.ReverseAtCursor && !s.Mono;
  RowWriter writer(s, cells, columns, out, reversed ? cursor.Row : -1,
                   reversed ? cursor.Column : -1);
  int firstChanged[kMaxScreenRows];
  uint8_t firstLook[kMaxScreenRows];
  int pendingRows = 0;
  for (int r = 0; r < visibleRows; ++r) {
    firstChanged[r] = writer.FirstChanged(r);
    if (firstChanged[r] < 0) continue;
    firstLook[r] = LookOfCell(writer.Wanted(r, firstChanged[r]));
    ++pendingRows;
  }
  for (; pendingRows > 0; --pendingRows) {
    int next = -1, nextCost = 0;
    for (int r = 0; r < visibleRows; ++r) {
      if (firstChanged[r] < 0) continue;
      int cost = writer.MoveCost(r, firstChanged[r]) + writer.PenCost(firstLook[r]);
      if (next < 0 || cost < nextCost) {
        next = r;
        nextCost = cost;
      }
    }
    writer.Row(next);
    firstChanged[next] = -1;
  }

  if (show) {
    writer.MoveTo(cursor.Row, cursor.Column);
    if (s.CursorShown != 1) out.Put("\x1b[?25h", 6);
    s.CursorShown = 1;
  } else {
    if (s.CursorShown != 0) out.Put("\x1b[?25l", 6);
    s.CursorShown = 0;
  }
}

}  // namespace terminal
