// Path texts of the picker: trailing backslashes, parent and subdirectory, the request.
#pragma once
#include "picker/state.h"
#include "platform/text.h"

// DOS takes a path of at most 79 characters (an ASCIIZ text in 80 bytes); a longer one
// would be cut and name another file or pattern.
constexpr unsigned LongestDosPath = 79;

Text<80> AddBackslash(const Text<80>& path);
Text<80> StripBackslash(const Text<80>& path);
Text<80> ParentDir(const Text<80>& path);
// The running call's DirPath with a backslash, then the name; the name alone when
// DirPath is empty (the current directory).
Text<80> SubdirPath(const Text<80>& name);
// FileMask and DirPath of the running call from its Request and StartDir.
void SplitRequest();

// The current directory of a drive (0 the current one, 1 A:, ...) as letter, colon,
// backslash and path; false when DOS cannot read it.
bool ReadDriveDirectory(uint8_t drive, char letter, Text<80>& path);
