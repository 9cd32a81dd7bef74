// A terminal for tests: libvterm fed with the bytes a program writes, read back cell by
// cell in the PC's terms (colour numbers 0-15, blink) and with the modes it has on.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct VTerm;
struct VTermScreen;

struct ScreenCell {
  uint32_t Char = ' ';  // Unicode; an empty cell reads as a space
  int Fg = -1;          // PC colour number 0-15, -1 for the terminal's default
  int Bg = -1;
  bool Blink = false, Bold = false, Underline = false, Reverse = false;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int columns);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(const std::string& bytes);
  void Feed(const char* bytes, size_t count);
  void Resize(int rows, int columns);

  // 1-based column and row, as the program counts them.
  ScreenCell Cell(int column, int row) const;
  // The row's characters as UTF-8, `count` cells from `column` (0: to the end of the row).
  std::string Text(int column, int row, int count = 0) const;
  // Every row, one per line, for messages.
  std::string Dump() const;

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  bool AltScreen() const { return altScreen_; }
  bool CursorVisible() const { return cursorVisible_; }
  int MouseMode() const { return mouseMode_; }  // 0 none, 1 click, 2 drag, 3 move
  int CursorColumn() const;                     // 1-based
  int CursorRow() const;
  int Bells() const { return bells_; }

  // What the terminal answers (status reports) goes here.
  std::function<void(const char*, size_t)> OnOutput;

 private:
  static int SetTermProp(int prop, void* value, void* user);
  static int Bell(void* user);
  static void Output(const char* s, size_t len, void* user);

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, columns_;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  int mouseMode_ = 0;
  int bells_ = 0;
};

// UTF-8 of one code point.
std::string Utf8(uint32_t codePoint);
