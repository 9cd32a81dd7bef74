/*
 * Compares names and masks as 11 space-padded characters, 8 of base and 3 of extension, so
 * matching goes position by position. ToFcbName prepares both sides.
 */
#include "platform/shared/dos_rules.h"

#include "platform/text.h"

void ToFcbName(const char* name, char (&fcb)[11]) {
  for (char& c : fcb) c = ' ';
  if (name[0] == '.') {  // "." and ".."
    for (int i = 0; i < 2 && name[i] == '.'; ++i) fcb[i] = '.';
    return;
  }
  int i = 0;
  int field = 0;  // position in the base (0..7)
  for (; name[i] != '\0' && name[i] != '.'; ++i) {
    if (name[i] == '*') {
      for (; field < 8; ++field) fcb[field] = '?';
    } else if (field < 8) {
      fcb[field++] = UpCase(name[i]);
    }
  }
  // Without a dot the extension stays blank, so "*" matches only names without one.
  if (name[i] != '.') return;
  ++i;
  int ext = 0;  // position in the extension (0..2)
  for (; name[i] != '\0'; ++i) {
    if (name[i] == '*') {
      for (; ext < 3; ++ext) fcb[8 + ext] = '?';
    } else if (ext < 3) {
      fcb[8 + ext++] = UpCase(name[i]);
    }
  }
}

bool MatchesMask(const char* mask, const char* name) {
  char m[11];
  ToFcbName(mask, m);
  return MatchesFcbMask(m, name);
}

bool MatchesFcbMask(const char (&mask)[11], const char* name) {
  char n[11];
  ToFcbName(name, n);
  for (int i = 0; i < 11; ++i)
    if (mask[i] != '?' && mask[i] != n[i]) return false;
  return true;
}

bool AttributeAllowed(uint8_t requested, uint8_t entry) {
  const uint8_t restricting = 0x02 | 0x04 | 0x10;
  // A hidden folder (0x12) asked for with 0x10 leaves 0x02 and is rejected; read-only and archive
  // bits never exclude an entry.
  return (entry & restricting & ~requested) == 0;
}
