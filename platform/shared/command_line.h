// The command line of the host and Windows builds, read without touching anything:
// what to do, the folder that becomes drive C:, or why the line is refused.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cli {

enum class Action : uint8_t {
  Interactive,   // the full-screen converter
  Help,          // usage on standard output, exit 0
  Version,       // the version on standard output, exit 0
  ConvertFiles,  // batch: the named roster files
  ConvertYear,   // batch: every YY*.DAT at the top of the folder
  Undo,          // the named files put back as before their last conversion
  History,       // the kept conversions listed (of the named files, or all)
  Refused,       // one line on standard error, exit 2
};

enum class Refusal : uint8_t {
  None,
  UnknownOption,    // Offending is the option (a short one as "-x")
  MissingValue,     // --year without its two digits
  UnexpectedValue,  // --help=..., a value given to an option that takes none
  BadYear,          // the year is not two digits
  ExtraOperand,     // a second folder (Offending is the first one too many)
  NoFiles,          // --convert without a file
  DryRunAlone,      // --dry-run without --convert or --year
  TwoBatchModes,    // --convert and --year together
  AgainAlone,       // --again without --convert or --year
  UndoWithOther,    // --undo or --history with another mode (Offending: that one)
};

struct CommandLine {
  Action Act = Action::Interactive;
  Refusal Why = Refusal::None;
  const char* Offending = nullptr;  // the argument refused, as given
  char ShortOption = '\0';          // an unknown short option: the letter
  bool DryRun = false;
  bool Again = false;  // a file converted before is converted once more
  const char* Folder = nullptr;  // null: the current folder
  char Year[2] = {};             // ConvertYear: two digits
  size_t FileCount = 0;          // ConvertFiles, Undo, History: how many of Files are set
};

// Reads argv[1..argc-1]. Operands (files, or the folder) go into files, which must hold
// argc entries; "--" ends the options, a lone "-" is an operand. Short options may be
// bundled ("-nc"); "-y94", "-y 94", "--year=94" and "--year 94" are one year. The first
// help or version request, or the first fault, left to right, decides.
CommandLine ParseCommandLine(int argc, const char* const* argv, const char** files);

// The refusal as one line without its line end: what was wrong, naming the argument, and
// where the usage is. Cut to fit capacity (NUL included); returns the length.
size_t DescribeRefusal(const CommandLine& line, char* out, size_t capacity);

// The usage text of --help (lines ending in '\n').
const char* UsageText();

}  // namespace cli
