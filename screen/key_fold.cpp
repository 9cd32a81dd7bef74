// Extended keys (a zero, then the scan code) folded into single codes above 127.
#include "screen/keys.h"

bool FoldScanCode(uint8_t scan, uint8_t& code) {
  const bool high = scan == 0x0F || (scan >= 0x10 && scan <= 0x19) ||
                    (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32) ||
                    (scan >= 0x3B && scan <= 0x44) || (scan >= 0x47 && scan <= 0x49) ||
                    scan == 0x4B || scan == 0x4D || (scan >= 0x4F && scan <= 0x7F);
  if (high) {
    code = static_cast<uint8_t>(128 + scan);
    return true;
  }
  // Alt+9 .. Alt+F12 continue just above the mouse codes.
  if (scan >= 0x80 && scan <= 0x8C) {
    code = static_cast<uint8_t>(scan + 6);
    return true;
  }
  return false;
}
