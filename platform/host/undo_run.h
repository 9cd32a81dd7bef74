// --undo and --history on a host: the kept conversions put back and listed.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace host {

// Puts each file back as it was before its last kept conversion, through the same safe
// replacement as a conversion, when it still holds exactly what that conversion wrote;
// dry: says what it would do and writes nothing. One line per file; 0 all undone, 1 not.
int UndoFiles(const char* const* paths, size_t count, bool dry);

// One line per kept conversion (of the files named, or all), newest first.
int ListHistory(const char* const* paths, size_t count);

// --again: the batch converts a file converted before once more. Set by main.
extern bool ConvertAgain;

// The batch's line for a file (open as fd) that holds exactly what a kept conversion
// wrote, unless again; "" when it may be converted.
std::string ConvertedBeforeLine(const std::string& label, int fd, bool again, bool dry);

// Whether a kept conversion may have written the file of this status (the same file, as
// it then was), unless again: false means ConvertedBeforeLine would say "" unread.
bool MayBeConvertedBefore(const struct stat& st, bool again);

}  // namespace host
