/*
 * ReadField takes keys one at a time into a field drawn at the cursor, with Accepts filtering the
 * characters and EnterEnds deciding whether Enter counts. The type number is also the width, so
 * the field ends by itself once that many characters are in. Blanks stay in the text while typing
 * and are trimmed only at the end.
 */
#include "app/field.h"

#include "platform/console.h"

namespace {

constexpr char kEnter = 13;
constexpr char kEscape = 27;
constexpr char kBackspace = 8;
constexpr uint8_t kTypingColour = 15;
constexpr uint8_t kAfterColour = 14;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Accepts(int16_t fieldType, char c) {
  if (fieldType == 4) return IsDigit(c);
  if (fieldType == 3) return IsLetter(c) || IsDigit(c);
  if (fieldType < 1) return false;
  return IsLetter(c) || IsDigit(c) || c == ' ' || c == '.' || c == '\'';
}

// Type 2 may end empty; types 1, 3 and 4 end only when full or by Esc.
bool EnterEnds(int16_t fieldType, int16_t nonblank) {
  if (fieldType == 2) return true;
  return fieldType >= 5 && nonblank > 0;
}

}  // namespace

Text<25> ReadField(int16_t fieldType) {
  uint8_t column = CursorColumn();
  uint8_t row = CursorRow();
  for (int16_t i = 0; i < fieldType; ++i) WriteChar(' ');
  WriteChar('.');
  MoveCursor(column, row);

  Text<25> text;
  int16_t nonblank = 0;
  // The 1-based position being typed, so Backspace at 1 has nothing to erase.
  int16_t filled = 1;
  bool done = false;
  SetTextColour(kTypingColour);
  while (!done) {
    char key = ReadConsoleKey();
    if (key == kEscape) return Text<25>();
    if (key == 0) {
      ReadConsoleKey();  // the extended code: never a character
    } else if (Accepts(fieldType, key)) {
      if (fieldType == 2) key = UpCase(key);
      text.Append(key);
      WriteChar(key);
      if (key != ' ') ++nonblank;
      if (filled < fieldType) {
        ++filled;
      } else {
        done = true;
      }
    } else if (key == kBackspace && filled > 1) {
      if (!text.Empty()) {
        if (text.Last() != ' ') --nonblank;
        text.Truncate(text.Length - 1u);
      }
      WriteText("\b \b");
      --filled;
    } else if (key == kEnter && EnterEnds(fieldType, nonblank)) {
      done = true;
    }
  }
  WriteLineEnd();

  // All blanks leave end 0 and start 1, a count of 0; " 94  " gives end 3, start 2, count 2.
  unsigned end = text.Length;
  while (end > 0 && text.At(end) == ' ') --end;
  unsigned start = 1;
  while (start <= end && text.At(start) == ' ') ++start;
  Text<25> trimmed = CopyText(text, start, end + 1 - start);
  SetTextColour(kAfterColour);
  return trimmed;
}
