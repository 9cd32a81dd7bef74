// The lines of the batch mode, word for word the same from every build that has one.
#pragma once
#include <cstdint>
#include <string>

#include "app/batch_convert.h"

namespace batch_lines {

constexpr uint16_t kNoDosName = 0xFFFF;  // the file's name has no name on drive C:

// A file's name for its lines: a name on drive C: with the name it has on the disk beside
// it when the two differ by more than case ("94LONG~1.DAT (94 long name.dat)"). Bytes a
// terminal would obey, and the backslash, as \xNN.
std::string Label(const std::string& dosName, const std::string& hostName);
std::string Shown(const std::string& name);

// "LABEL:LINE: \"before\" -> \"after\"\n"; bytes that could be taken for controls, and
// those beyond ASCII, as \xNN.
std::string ChangeLine(const std::string& label, const NameChange& change);

// The line for one file's outcome (0, an I/O error number, a batch outcome or
// kNoDosName) with the count of name fields that change; lineEnds: the rewrite also gives
// a roster line its missing CR LF (a dry run with no field to change says so).
std::string OutcomeLine(const std::string& label, uint16_t outcome, uint16_t changes, bool dry,
                        bool lineEnds = false);

// A file refused before any run looked at it, with the reason in words.
std::string RefusedLine(const std::string& label, const std::string& why);

// A file that is another one already named (a second name, a link).
std::string SkippedLine(const std::string& label, const std::string& sameAs);

// What a file is after a run for it stopped before its report, as far as can be told.
enum class StoppedFile { AsItWas, Rewritten, Unknown };

// How that run ended: a run-time error report (its number as exit code), a signal, a
// Windows exception (an NTSTATUS code), or Ctrl-C / Ctrl-Break on Windows.
struct Stop {
  enum class How : uint8_t { RunTimeError, Signal, Exception, Break } By;
  uint32_t Code;
};
Stop StopOfExitCode(uint32_t exitCode);  // a Windows exit code: a report's number or a status

// The line for such a file: converted when it holds the new text, else not converted.
std::string StoppedLine(const std::string& label, Stop stop, StoppedFile file);

// The last word of a batch that a signal (or Ctrl-C) stopped: how many files it left.
std::string StoppedBatchLine(Stop stop, size_t left, size_t total);

}  // namespace batch_lines
