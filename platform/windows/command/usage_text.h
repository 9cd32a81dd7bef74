// The usage text of --help on Windows: the host's, with the lines about the terminal
// and the manual told as they are on Windows.
#pragma once
#include <cstddef>
#include <string>

namespace wincli {

struct UsageDifference {
  const char* Host;     // whole lines of the host's text
  const char* Windows;  // what stands there on Windows
};

// Every difference, in the order of the text.
extern const UsageDifference kUsageDifferences[];
extern const size_t kUsageDifferenceCount;

// The text with lines ending in '\n'.
std::string WindowsUsageText();

}  // namespace wincli
