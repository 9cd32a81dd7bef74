/*
 * Bytes passed to Feed go through libvterm's parser into its screen, which Cell reads back and
 * Text and Dump build strings from. Mode changes, bells and the terminal's answers come the other
 * way, through static callbacks that find their object in the user pointer. Coordinates are
 * 1-based outside and 0-based in libvterm, so they are shifted at each crossing.
 */
#include "tests/e2e/vterm_screen.h"

#include <vterm.h>

namespace {

// ANSI counts red as bit 0, the PC blue: the same swap both ways.
int PcColour(const VTermColor& c, bool foreground) {
  // The default test comes first because a default colour also carries an ordinary colour value,
  // which would otherwise be reported as -2 or a palette number.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -2;  // a colour the program never sends
  int i = c.indexed.idx;
  if (i > 15) return -2;
  int low = i & 7;
  // Bits 0 and 2 trade places while green and the bright bit stay: ANSI 3 (011) becomes 6 (110),
  // and 9 becomes 12.
  return (i & 8) | (low & 1) << 2 | (low & 2) | (low & 4) >> 2;
}

}  // namespace

// The lead byte's high bits give the sequence length and each later byte holds six bits: 0x2588
// becomes E2 96 88.
std::string Utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

VtermScreen::VtermScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer, not a copy; what differs between objects travels as
  // `this`.
  static VTermScreenCallbacks callbacks = {};
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    return SetTermProp(prop, value, user);
  };
  callbacks.bell = Bell;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this libvterm has no alternate buffer and refuses the switch to it.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_output_set_callback(vt_, Output, this);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

int VtermScreen::SetTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  auto* v = static_cast<VTermValue*>(value);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN: self->altScreen_ = v->boolean; break;
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = v->boolean; break;
    case VTERM_PROP_MOUSE: self->mouseMode_ = v->number; break;
    default: break;
  }
  // Nonzero accepts the change; on zero libvterm's state layer would not store the property.
  return 1;
}

int VtermScreen::Bell(void* user) {
  ++static_cast<VtermScreen*>(user)->bells_;
  return 1;
}

void VtermScreen::Output(const char* s, size_t len, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  if (self->OnOutput) self->OnOutput(s, len);
}

void VtermScreen::Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }

void VtermScreen::Feed(const char* bytes, size_t count) {
  vterm_input_write(vt_, bytes, count);
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

ScreenCell VtermScreen::Cell(int column, int row) const {
  ScreenCell out;
  VTermScreenCell c;
  VTermPos pos = {row - 1, column - 1};
  // A position off the screen gives the default cell, a space in default colours.
  if (!vterm_screen_get_cell(screen_, pos, &c)) return out;
  out.Char = c.chars[0] == 0 ? ' ' : c.chars[0];
  out.Fg = PcColour(c.fg, true);
  out.Bg = PcColour(c.bg, false);
  out.Blink = c.attrs.blink;
  out.Bold = c.attrs.bold;
  out.Underline = c.attrs.underline != 0;
  out.Reverse = c.attrs.reverse;
  return out;
}

std::string VtermScreen::Text(int column, int row, int count) const {
  // With 80 columns, column 71 gives 10 cells.
  if (count == 0) count = columns_ - column + 1;
  std::string s;
  for (int c = column; c < column + count && c <= columns_; ++c) s += Utf8(Cell(c, row).Char);
  return s;
}

std::string VtermScreen::Dump() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) s += Text(1, r) + "\n";
  return s;
}

int VtermScreen::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VtermScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}
