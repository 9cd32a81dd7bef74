/*
 * Maps one attribute byte at a time, keeping no state between calls.
 */
#include "platform/windows/console/attributes.h"

namespace wincon {

namespace {

constexpr uint16_t kGrey = 0x07;
constexpr uint16_t kIntense = 0x08;
constexpr uint16_t kReverse = 0x70;
constexpr uint16_t kUnderscore = 0x8000;  // COMMON_LVB_UNDERSCORE

}  // namespace

uint16_t ConsoleAttribute(uint8_t pc, bool mono, bool& hidden) {
  hidden = false;
  if (!mono) return pc;
  if ((pc & 0x77) == 0x00) {  // 00h, 08h, 80h, 88h: nothing shows
    hidden = true;
    return 0;
  }
  if ((pc & 0x77) == 0x70) return kReverse;
  uint16_t a = kGrey;
  if (pc & 0x08) a |= kIntense;
  // Adds to intensity: 09h gives 0x07 | 0x08 | 0x8000 = 0x800F, grey, intense and underlined.
  if ((pc & 0x07) == 0x01) a |= kUnderscore;
  return a;
}

}  // namespace wincon
