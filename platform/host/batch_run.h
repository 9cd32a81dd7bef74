// The batch mode on a host: roster files converted one by one without the screen.
#pragma once
#include <cstddef>

namespace host {

// Converts (or, dry, compares) the roster files at the host paths given, each in a
// process of its own with its folder as drive C:, so that a failure on one leaves the
// others to go on. One line per file; the exit code: 0 all converted, 1 not all.
int ConvertNamedFiles(const char* const* paths, size_t count, bool dry);

// The same for every file that the picker lists for the year ("YY*.dat") at the top of
// the current folder; folder is how the user named it (null: the folder started in).
int ConvertYear(const char (&year)[2], bool dry, const char* folder);

}  // namespace host
