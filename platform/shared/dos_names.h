// How one host file name looks on drive C:: a valid 8.3 name as it stands (upper case),
// any other name as a BASENA~N.EXT alias. Pure functions, no file system.
#pragma once
#include <cstddef>
#include <cstdint>

namespace folder {

// A DOS name in dotted form ("NAME.EXT"), NUL-padded to 13 bytes so that memcmp over
// the whole array orders names byte-wise.
struct DosName {
  char Chars[13];
};

// A character DOS accepts in a file name (ASCII only: bytes above 127 are code page
// dependent and never pass through).
bool IsShortNameChar(unsigned char c);

// The host name is a valid 8.3 name: 1 to 8 name characters, optionally a dot and 1 to
// 3 more. Lower-case letters count as valid (they are shown upper-cased).
bool IsShortName(const char* name, size_t length);

// The name (before its first dot) is CON, NUL, AUX, PRN, COM1-4 or LPT1-3, in any case.
bool IsDeviceName(const char* name, size_t length);

// The 8.3 name of a host name that IsShortName accepts, upper-cased.
void UpperShortName(const char* name, size_t length, DosName& dos);

// What an alias is built from: the base (up to 8 characters, before it is cut for the
// number) and the extension (up to 3), both already turned into DOS characters.
struct AliasParts {
  char Base[8];
  uint8_t BaseLength;
  char Ext[3];
  uint8_t ExtLength;
};

// Leading dots dropped; the last dot then divides base and extension; spaces and the
// base's dots dropped; one UTF-8 character or one stray byte that DOS cannot show
// becomes one '_'; an empty base becomes "_".
void MakeAliasParts(const char* name, size_t length, AliasParts& parts);

// BASE~N.EXT with the base cut to 8 - 1 - digits(N) characters. False when N has more
// than 6 digits (no base character would be left).
bool ComposeAlias(const AliasParts& parts, uint32_t number, DosName& dos);

// The DOS name that a name given in a DOS path stands for: upper-cased, cut to 8.3 as
// DOS cuts it, a trailing dot dropped. False when it holds a wildcard, a character DOS
// refuses, or nothing before the dot; "." and ".." are not names here.
bool NormalizeDosComponent(const char* name, size_t length, DosName& dos);

}  // namespace folder
