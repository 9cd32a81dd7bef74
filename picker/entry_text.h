// The text of a list entry in the brief and the full form.
#pragma once
#include <cstdint>

#include "picker/dir_entry.h"
#include "platform/text.h"

bool IsDirectory(uint8_t attributes);
// 'R', 'H', 'S', 'A' in their places, a space for each clear bit.
Text<4> AttributeLetters(uint8_t attributes);
// The name alone in 12 columns (brief), or name, size, date, time and attributes (full).
Text<80> FormatEntry(const DirEntry& entry, bool fullForm);
