// The program's own lines on standard output and error: UTF-16 to a console, UTF-8
// bytes to a file or pipe, every line end as CR LF as Windows text has it.
#pragma once
#include <string>

namespace wincli {

enum class Stream { Output, Error };

// Writes UTF-8 text whose lines end in '\n'.
void Say(Stream stream, const std::string& utf8);

// "\n" as "\r\n" (a "\r\n" already there stays as it is).
std::string WithWindowsLineEnds(const std::string& text);

}  // namespace wincli
