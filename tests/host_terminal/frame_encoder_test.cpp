// The frame encoder: what it sends makes a real terminal emulator (libvterm) show exactly
// the PC's screen, and it sends little for little changes.
#include "platform/host/terminal/frame_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/shared/cp437.h"
#include "tests/e2e/vterm_screen.h"

namespace {

using terminal::CursorView;
using terminal::EncodeFrame;
using terminal::FrameState;
using terminal::OutputBuffer;

constexpr int kRows = 25;

struct Pc {
  std::vector<uint8_t> Cells = std::vector<uint8_t>(kRows * 160);
  CursorView Cursor;

  Pc() { Fill(' ', 0x07); }
  void Fill(uint8_t ch, uint8_t attr) {
    for (int i = 0; i < kRows * 80; ++i) {
      Cells[i * 2] = ch;
      Cells[i * 2 + 1] = attr;
    }
  }
  // 1-based, as the program writes.
  void Put(int column, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      int at = (row - 1) * 80 + column - 1 + static_cast<int>(i);
      Cells[at * 2] = static_cast<uint8_t>(text[i]);
      Cells[at * 2 + 1] = attr;
    }
  }
  uint8_t Char(int column, int row) const { return Cells[((row - 1) * 80 + column - 1) * 2]; }
  uint8_t Attr(int column, int row) const { return Cells[((row - 1) * 80 + column - 1) * 2 + 1]; }
};

// The encoder and a terminal emulator side by side.
struct Bench {
  std::unique_ptr<FrameState> State = std::make_unique<FrameState>();
  VtermScreen Term;
  std::vector<char> Buffer = std::vector<char>(terminal::FrameBytesBound(kRows));
  bool Mono;

  Bench(bool mono, bool bce, int termRows = kRows, int termColumns = 80)
      : Term(termRows, termColumns), Mono(mono) {
    terminal::ResetFrame(*State, mono, bce, termRows, termColumns);
  }

  std::string Frame(const Pc& pc) {
    OutputBuffer out;
    out.Bytes = Buffer.data();
    out.Capacity = Buffer.size();
    EncodeFrame(*State, pc.Cells.data(), kRows, pc.Cursor, out);
    EXPECT_FALSE(out.Overflowed);
    std::string bytes(out.Bytes, out.Length);
    Term.Feed(bytes);
    return bytes;
  }
};

// What libvterm must show for a PC cell.
ScreenCell Expected(bool mono, uint8_t ch, uint8_t attr) {
  ScreenCell c;
  uint8_t shown = ch;
  uint8_t look = terminal::LookOf(mono, attr, shown);
  c.Char = terminal::Cp437Glyph(shown);
  if (!mono) {
    c.Fg = attr & 0x0F;
    c.Bg = attr >> 4 & 7;
    c.Blink = attr & 0x80;
  } else {
    c.Bold = look & terminal::kMonoBold;
    c.Underline = look & terminal::kMonoUnderline;
    c.Reverse = look & terminal::kMonoReverse;
    c.Blink = look & terminal::kMonoBlink;
  }
  return c;
}

// Every cell of the screen as libvterm shows it, against the PC's.
::testing::AssertionResult ShowsScreen(const Bench& b, const Pc& pc) {
  for (int row = 1; row <= kRows && row <= b.Term.Rows(); ++row)
    for (int column = 1; column <= 80 && column <= b.Term.Columns(); ++column) {
      ScreenCell want = Expected(b.Mono, pc.Char(column, row), pc.Attr(column, row));
      ScreenCell got = b.Term.Cell(column, row);
      // The cell under the cursor, sent reversed with its colours swapped, shows as it is.
      bool atCursor = pc.Cursor.Visible && column == pc.Cursor.Column + 1 &&
                      row == pc.Cursor.Row + 1;
      if (b.State->ReverseAtCursor && !b.Mono && atCursor) {
        if (!got.Reverse)
          return ::testing::AssertionFailure() << "cursor cell " << column << "," << row << " not reversed";
        std::swap(got.Fg, got.Bg);
        got.Reverse = false;
      }
      // A blank shows no foreground; libvterm keeps one on erased cells all the same.
      bool blank = want.Char == ' ' || want.Char == 0xA0;
      if (got.Char != want.Char || got.Bg != want.Bg || (!blank && got.Fg != want.Fg) ||
          (!blank && got.Blink != want.Blink) || (!blank && got.Bold != want.Bold) ||
          got.Underline != want.Underline || got.Reverse != want.Reverse)
        return ::testing::AssertionFailure()
               << "cell " << column << "," << row << " of byte " << int(pc.Char(column, row))
               << " attribute " << int(pc.Attr(column, row)) << ": shows U+" << std::hex
               << got.Char << " fg " << std::dec << got.Fg << " bg " << got.Bg << " blink "
               << got.Blink << " bold " << got.Bold << " underline " << got.Underline
               << " reverse " << got.Reverse << "; wanted U+" << std::hex << want.Char << std::dec
               << " fg " << want.Fg << " bg " << want.Bg << " blink " << want.Blink;
    }
  if (pc.Cursor.Visible) {
    if (!b.Term.CursorVisible()) return ::testing::AssertionFailure() << "cursor hidden";
    if (b.Term.CursorColumn() != pc.Cursor.Column + 1 || b.Term.CursorRow() != pc.Cursor.Row + 1)
      return ::testing::AssertionFailure()
             << "cursor at " << b.Term.CursorColumn() << "," << b.Term.CursorRow();
  } else if (b.Term.CursorVisible()) {
    return ::testing::AssertionFailure() << "cursor shown";
  }
  return ::testing::AssertionSuccess();
}

// Random screens and random changes to them, as the program makes: runs of text in a few
// attributes, blank regions, single cells; after each frame the terminal must match.
void RandomFrames(bool mono, bool bce, unsigned seed, bool reverseAtCursor = false) {
  std::mt19937 rng(seed);
  Bench b(mono, bce);
  b.State->ReverseAtCursor = reverseAtCursor;
  Pc pc;
  const uint8_t attrs[] = {0x07, 0x0F, 0x1F, 0x30, 0x0E, 0x70, 0x01, 0x8F, 0x00, 0x78, 0x4E};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int frame = 0; frame < 200; ++frame) {
    int changes = 1 + pick(6);
    for (int i = 0; i < changes; ++i) {
      int row = 1 + pick(kRows), column = 1 + pick(80);
      int length = 1 + pick(81 - column);
      uint8_t attr = attrs[pick(sizeof attrs)];
      std::string text;
      int kind = pick(3);
      for (int k = 0; k < length; ++k) {
        char letter = pick(4) == 0 ? ' ' : static_cast<char>('A' + pick(26));
        text += kind == 0 ? ' ' : kind == 1 ? static_cast<char>(pick(256)) : letter;
      }
      pc.Put(column, row, text, attr);
    }
    pc.Cursor.Visible = pick(3) != 0;
    pc.Cursor.Row = static_cast<uint8_t>(pick(kRows));
    pc.Cursor.Column = static_cast<uint8_t>(pick(80));
    b.Frame(pc);
    ASSERT_TRUE(ShowsScreen(b, pc)) << "frame " << frame << " seed " << seed;
  }
  // Nothing changed: nothing sent.
  EXPECT_EQ(b.Frame(pc), "");
}

TEST(FrameEncoder, RandomFramesShowExactlyTheScreenInColour) {
  for (unsigned seed = 1; seed <= 5; ++seed) RandomFrames(false, true, seed);
}

TEST(FrameEncoder, RandomFramesShowExactlyTheScreenWithoutBackgroundErase) {
  for (unsigned seed = 1; seed <= 3; ++seed) RandomFrames(false, false, seed);
}

TEST(FrameEncoder, RandomFramesShowExactlyTheScreenWithTheCursorCellReversed) {
  RandomFrames(false, true, 11, true);
  RandomFrames(false, false, 12, true);
}

// Moving along a row over the reversed cursor cell, the encoder must not write that cell
// over again in the pen's look to get past it.
TEST(FrameEncoder, TheReversedCursorCellIsNotRewrittenToMovePastIt) {
  Bench b(false, true);
  b.State->ReverseAtCursor = true;
  Pc pc;
  pc.Put(1, 1, "abcdefgh", 0x07);
  pc.Cursor = {true, 0, 4};
  b.Frame(pc);
  ASSERT_TRUE(ShowsScreen(b, pc));
  pc.Put(3, 1, "C", 0x07);
  pc.Put(7, 1, "G", 0x07);
  b.Frame(pc);
  EXPECT_TRUE(ShowsScreen(b, pc));
}

TEST(FrameEncoder, RandomFramesShowExactlyTheScreenInMonochrome) {
  for (unsigned seed = 1; seed <= 3; ++seed) RandomFrames(true, true, seed);
}

// Characters a frame writes (escape sequences and line moves aside).
size_t Glyphs(const std::string& bytes) {
  size_t n = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
    } else if (b >= 0x20 && (b & 0xC0) != 0x80) {
      ++n;
    }
  }
  return n;
}

// Colour changes (SGR sequences) in a frame.
size_t Sgrs(const std::string& bytes) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
    if (j < bytes.size() && bytes[j] == 'm') ++n;
  }
  return n;
}

// The picker's full form: a window of entries, 53 cells between the frame lines.
std::string Entry(const char* name, const char* size, const char* date, const char* time,
                  const char* letters) {
  char line[64];
  snprintf(line, sizeof line, " %-12s%8s    %s    %s  %s ", name, size, date, time, letters);
  EXPECT_EQ(strlen(line), 53u);
  return line;
}

TEST(FrameEncoder, HighlightMoveSendsOnlyTheTwoEntries) {
  Bench b(false, true);
  Pc pc;
  const std::vector<std::string> entries = {
      Entry("..", "<DIR>", "Jan 05,1994", "10:00a", "    "),
      Entry("94ALPHA.DAT", "1790", "Apr 02,1994", " 3:15p", "   A"),
      Entry("94BRAVO.DAT", "1812", "Apr 02,1994", " 3:16p", "   A"),
      Entry("94CHARLI.DAT", "1766", "Apr 03,1994", "11:02a", "R  A"),
  };
  pc.Put(13, 5, std::string(55, '\xc4'), 0x17);
  for (size_t i = 0; i < entries.size(); ++i) pc.Put(14, 6 + static_cast<int>(i), entries[i], 0x0F);
  pc.Put(14, 6, entries[0], 0x30);
  b.Frame(pc);
  ASSERT_TRUE(ShowsScreen(b, pc));

  for (int step = 1; step < static_cast<int>(entries.size()); ++step) {
    pc.Put(14, 5 + step, entries[step - 1], 0x0F);
    pc.Put(14, 6 + step, entries[step], 0x30);
    std::string bytes = b.Frame(pc);
    ASSERT_TRUE(ShowsScreen(b, pc));
    // Only the two entries' cells are sent, each once, and little besides them: moving
    // between them relatively and one colour change each.
    EXPECT_LE(Glyphs(bytes), 2u * 53) << "step " << step;
    EXPECT_EQ(bytes.find("\xe2\x94\x80"), std::string::npos) << "the frame line was resent";
    EXPECT_LE(bytes.size(), 2u * (53 + 5 + 8) + 1) << "step " << step;
    // From the second move on, the pen is in the colour of one of the two rows already:
    // that row goes first, and one colour change is enough.
    if (step > 1) {
      EXPECT_EQ(Sgrs(bytes), 1u) << "step " << step;
      EXPECT_LE(bytes.size(), 2u * 53 + 8 + 6 + 8) << "step " << step;
    }
  }
  // A single cell: a cursor move ("ESC [ 8 ; 2 0 H"), a colour change back from the
  // highlight ("ESC [ 9 7 ; 4 0 m"), the glyph.
  pc.Put(20, 8, "x", 0x0F);
  EXPECT_LE(b.Frame(pc).size(), 16u);
  ASSERT_TRUE(ShowsScreen(b, pc));
}

TEST(FrameEncoder, LongBlankRunsAreErasedNotWritten) {
  Bench b(false, true);
  Pc pc;
  b.Frame(pc);
  // A window blanked in white on blue over 60 columns of 10 rows: one erase per row.
  for (int row = 5; row < 15; ++row) pc.Put(10, row, std::string(60, ' '), 0x1F);
  std::string bytes = b.Frame(pc);
  ASSERT_TRUE(ShowsScreen(b, pc));
  EXPECT_LT(bytes.size(), 10u * 16) << "about a cursor move and an erase per row";
  EXPECT_NE(bytes.find("\x1b[60X"), std::string::npos);
}

TEST(FrameEncoder, GlyphsOfControlBytesAndTheHouse) {
  Bench b(false, true);
  Pc pc;
  for (int i = 0; i < 32; ++i) pc.Put(1 + i, 1, std::string(1, static_cast<char>(i)), 0x07);
  pc.Put(1, 2, "\x7f\x11\xdb\xc9\xff", 0x07);
  std::string bytes = b.Frame(pc);
  ASSERT_TRUE(ShowsScreen(b, pc));
  const uint32_t low[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                            0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                            0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                            0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  for (int i = 0; i < 32; ++i) EXPECT_EQ(b.Term.Cell(1 + i, 1).Char, low[i]) << "byte " << i;
  EXPECT_EQ(b.Term.Cell(1, 2).Char, 0x2302u) << "7Fh is the house";
  EXPECT_EQ(b.Term.Cell(2, 2).Char, 0x25C4u) << "11h, the path line's mark";
  EXPECT_EQ(b.Term.Cell(3, 2).Char, 0x2588u);
  EXPECT_EQ(b.Term.Cell(4, 2).Char, 0x2554u);
  EXPECT_EQ(b.Term.Cell(5, 2).Char, 0x00A0u);
  // No byte of a cell reaches the terminal raw: the only controls are the encoder's own.
  for (char c : bytes) {
    auto u = static_cast<uint8_t>(c);
    EXPECT_TRUE(u >= 0x20 || u == 0x1B || u == '\r' || u == '\n') << "control byte " << int(u);
    EXPECT_NE(u, 0x7F);
  }
}

TEST(FrameEncoder, ColoursAndBlink) {
  Bench b(false, true);
  Pc pc;
  for (int fg = 0; fg < 16; ++fg) pc.Put(1 + fg, 1, "A", static_cast<uint8_t>(fg));
  for (int bg = 0; bg < 8; ++bg) pc.Put(1 + bg, 2, "B", static_cast<uint8_t>(bg << 4 | 0x0F));
  pc.Put(1, 3, "C", 0x8F);
  pc.Put(2, 3, "D", 0x9E);
  pc.Put(3, 3, "E", 0x1E);
  b.Frame(pc);
  ASSERT_TRUE(ShowsScreen(b, pc));
  // Spot checks against the colour numbers themselves: 1 blue, 4 red, 14 yellow.
  EXPECT_EQ(b.Term.Cell(2, 1).Fg, 1);
  EXPECT_EQ(b.Term.Cell(5, 1).Fg, 4);
  EXPECT_EQ(b.Term.Cell(15, 1).Fg, 14);
  EXPECT_EQ(b.Term.Cell(2, 2).Bg, 1);
  EXPECT_TRUE(b.Term.Cell(1, 3).Blink);
  EXPECT_TRUE(b.Term.Cell(2, 3).Blink);
  EXPECT_FALSE(b.Term.Cell(3, 3).Blink);
  // Blink off again is sent as such.
  pc.Put(1, 3, "C", 0x0F);
  b.Frame(pc);
  EXPECT_FALSE(b.Term.Cell(1, 3).Blink);
}

TEST(FrameEncoder, MonochromeAttributes) {
  struct Case {
    uint8_t Attr;
    bool Bold, Underline, Reverse, Blink, Invisible;
  };
  const Case cases[] = {
      {0x07, false, false, false, false, false}, {0x0F, true, false, false, false, false},
      {0x01, false, true, false, false, false},  {0x09, true, true, false, false, false},
      {0x70, false, false, true, false, false},  {0xF0, false, false, true, true, false},
      {0x87, false, false, false, true, false},  {0x00, false, false, false, false, true},
      {0x08, false, false, false, false, true},  {0x88, false, false, false, false, true},
      {0x17, false, false, false, false, false}, {0x71, false, true, false, false, false},
  };
  Bench b(true, true);
  Pc pc;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    pc.Put(1 + static_cast<int>(i) * 2, 1, "M", cases[i].Attr);
  b.Frame(pc);
  ASSERT_TRUE(ShowsScreen(b, pc));
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    ScreenCell got = b.Term.Cell(1 + static_cast<int>(i) * 2, 1);
    EXPECT_EQ(got.Char, c.Invisible ? ' ' : 'M') << std::hex << int(c.Attr);
    EXPECT_EQ(got.Bold, c.Bold) << std::hex << int(c.Attr);
    EXPECT_EQ(got.Underline, c.Underline) << std::hex << int(c.Attr);
    EXPECT_EQ(got.Reverse, c.Reverse) << std::hex << int(c.Attr);
    EXPECT_EQ(got.Blink, c.Blink) << std::hex << int(c.Attr);
    EXPECT_EQ(got.Fg, -1) << "monochrome sends no colours";
  }
}

TEST(FrameEncoder, ClipsToASmallerTerminalAndRedrawsWhenItGrows) {
  Pc pc;
  for (int row = 1; row <= kRows; ++row)
    pc.Put(1, row, std::string(80, static_cast<char>('a' + row % 26)), 0x1E);
  Bench small(false, true, 20, 70);
  small.Frame(pc);
  EXPECT_EQ(small.Term.Cell(70, 20).Char, static_cast<uint32_t>('a' + 20 % 26));

  // The same state, the terminal grown: after a reset everything is drawn again.
  terminal::ResetFrame(*small.State, false, true, kRows, 80);
  small.Term.Resize(kRows, 80);
  small.Frame(pc);
  ASSERT_TRUE(ShowsScreen(small, pc));
}

}  // namespace
