// The lines of the batch mode, word for word as the host program prints them.
#pragma once
#include <cstdint>
#include <string>

#include "app/batch_convert.h"

namespace wincli {

constexpr uint16_t kNoDosName = 0xFFFF;  // the file's name has no name on drive C:

// "LABEL:LINE: \"before\" -> \"after\"\n"; bytes that could be taken for controls, and
// those beyond ASCII, as \xNN.
std::string ChangeLine(const std::string& label, const NameChange& change);

// The line for one file's outcome (0, an I/O error number, a batch outcome or
// kNoDosName) with the count of name fields that change.
std::string OutcomeLine(const std::string& label, uint16_t outcome, uint16_t changes, bool dry);

// What a file is after a run for it stopped before its report, as far as can be told.
enum class StoppedFile { AsItWas, Rewritten, Unknown };

// The line for a run of one file that ended before it reported: a run-time error report
// (its number as exit code) or an exception (an NTSTATUS code), and the file's state.
std::string StoppedLine(const std::string& label, uint32_t exitCode, StoppedFile file);

}  // namespace wincli
