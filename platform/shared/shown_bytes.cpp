#include "platform/shared/shown_bytes.h"

unsigned ShowByte(uint8_t byte, ShowRule rule, char (&out)[4]) {
  // The backslash too: else a name holding "\x0A" would read as one with a line end.
  bool hex = byte < 0x20 || byte == 0x7F || byte == '\\';
  if (rule == ShowRule::Field) hex = hex || byte > 0x7F || byte == '"';
  if (!hex) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  static const char kHex[] = "0123456789ABCDEF";
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kHex[byte >> 4];
  out[3] = kHex[byte & 0xF];
  return 4;
}
