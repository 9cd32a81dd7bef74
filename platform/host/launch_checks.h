// What the command has to find before it starts: a folder to be drive C:, a terminal
// type it can drive, and whether that terminal's locale shows UTF-8.
#pragma once

namespace host {

// Makes the folder the current one. False, with one line on standard error, when it is
// missing, not a folder, or cannot be read.
bool EnterFolder(const char* folder);

// TERM names a terminal of which the xterm-family sequences can be expected: not unset,
// not empty, not "dumb". False, with one line on standard error, otherwise.
bool TerminalTypeUsable(const char* term);

// The character set of the locale, from the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty (none: the C locale): UTF-8 or not. Null for an unset variable.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace host
