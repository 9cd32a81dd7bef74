/*
 * Reads the arguments in one pass into a CommandLine, and words the message when they are refused.
 * ParseCommandLine collects operands in the caller's array and passes options to a Reader, which
 * mostly just notes them; Finish then checks the combination, so options and operands may come in
 * any order. Help, version or a refusal sets Done, which ends the pass and skips Finish. Offending
 * may point into argv, so argv must still exist when DescribeRefusal is called.
 */
#include "platform/shared/command_line.h"

#include "platform/shared/shown_bytes.h"

namespace cli {
namespace {

// ReadLong picks entries by index, so a new name belongs at the end. LongOption tells entries
// apart by pointer, so the name passed to it must come from this table.
const char* const kLongOptions[] = {"help", "version", "dry-run", "convert", "year", "undo", "history", "again"};

// "--name" or "--name=value", where name may be cut to any start that no other long
// option shares (as getopt_long reads them): the value (or null) when arg is that option.
bool LongOption(const char* arg, const char* name, const char*& value) {
  // The caller has already seen the two dashes; given becomes the length of the name up to "=" or
  // the end.
  const char* a = arg + 2;
  size_t given = 0;
  while (a[given] != '\0' && a[given] != '=') ++given;
  // Without this, "--=x" would count as a start of every option.
  if (given == 0) return false;
  auto startsWith = [&](const char* option) {
    for (size_t i = 0; i < given; ++i)
      if (option[i] != a[i]) return false;  // the option's NUL ends it too
    return true;
  };
  if (!startsWith(name)) return false;
  // A full name skips this check. "--h" starts both help and history, so neither takes it and it
  // ends as an unknown option; "--he" is help.
  if (name[given] != '\0') {
    // Cut short: only when no other option starts the same.
    for (const char* other : kLongOptions)
      if (other != name && startsWith(other)) return false;
  }
  // "--year=" gives an empty value, not null, so it is refused as a bad year and does not take the
  // next argument.
  value = a[given] == '=' ? a + given + 1 : nullptr;
  return true;
}

bool TwoDigits(const char* s) {
  // Each test runs only if the one before held, so a string shorter than two characters is never
  // read past its NUL.
  return s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9' && s[2] == '\0';
}

// The first four members are set by ParseCommandLine. The mode flags are only noted here, because
// whether they conflict is known only after the last argument.
struct Reader {
  int Argc;
  const char* const* Argv;
  const char** Files;
  CommandLine Line;
  bool Convert = false;
  bool Year = false;
  bool Undo = false, History = false;
  bool Done = false;  // help, version or a refusal decided

  void Refuse(Refusal why, const char* offending) {
    Line.Act = Action::Refused;
    Line.Why = why;
    Line.Offending = offending;
    Done = true;
  }
  void Decide(Action act) {
    Line.Act = act;
    Done = true;
  }
  void TakeYear(const char* value, const char* option) {
    // A missing value is reported with the option's name, a malformed one with the value itself.
    // If the year is given twice, the later one replaces the earlier.
    if (value == nullptr) return Refuse(Refusal::MissingValue, option);
    if (!TwoDigits(value)) return Refuse(Refusal::BadYear, value);
    Line.Year[0] = value[0];
    Line.Year[1] = value[1];
    Year = true;
  }
  // A flag that takes no value: "--help=1" is refused rather than read as --help.
  bool Flag(const char* arg, const char* name) {
    const char* value;
    if (!LongOption(arg, name, value)) return false;
    // Still returns true after a refusal: the option was recognised, and ReadLong must not go on
    // to try other names.
    if (value != nullptr) Refuse(Refusal::UnexpectedValue, arg);
    return true;
  }

  void ReadLong(const char* arg, int& i) {
    const char* value = nullptr;
    if (Flag(arg, kLongOptions[0])) {
      // For "--help=1" Flag has already refused; without the test, Decide would replace that
      // refusal with Help.
      if (!Done) Decide(Action::Help);
    } else if (Flag(arg, kLongOptions[1])) {
      if (!Done) Decide(Action::Version);
    } else if (Flag(arg, kLongOptions[2])) {
      Line.DryRun = true;
    } else if (Flag(arg, kLongOptions[3])) {
      Convert = true;
    } else if (Flag(arg, kLongOptions[5])) {
      Undo = true;
    } else if (Flag(arg, kLongOptions[6])) {
      History = true;
    } else if (Flag(arg, kLongOptions[7])) {
      Line.Again = true;
    } else if (LongOption(arg, kLongOptions[4], value)) {
      // Moving i, which belongs to ParseCommandLine's loop, keeps the year from being read again
      // as an operand. The next argument is taken whatever it looks like, so "--year -n" is a bad
      // year.
      if (value == nullptr && i + 1 < Argc) value = Argv[++i];
      TakeYear(value, arg);
    } else {
      Refuse(Refusal::UnknownOption, arg);
    }
  }

  void ReadShort(const char* arg, int& i) {
    for (const char* p = arg + 1; *p != '\0' && !Done; ++p) {
      switch (*p) {
        case 'h': return Decide(Action::Help);
        case 'V': return Decide(Action::Version);
        case 'n': Line.DryRun = true; break;
        case 'c': Convert = true; break;
        case 'y': {
          // The rest of the bundle is the value, else the next argument: "-ny94" sets the dry run
          // and then takes 94, and "-y 94" gives the same year.
          const char* value = p[1] != '\0' ? p + 1 : i + 1 < Argc ? Argv[++i] : nullptr;
          return TakeYear(value, "-y");
        }
        default:
          // Named alone, as "-x", whatever it was bundled with.
          Line.ShortOption = *p;
          return Refuse(Refusal::UnknownOption, arg);
      }
    }
  }

  void Finish(size_t operands) {
    if (Undo || History) {
      // Names one conflicting option for the message; with both --undo and --history it is
      // --history.
      const char* other = Undo && History ? "--history" : Convert ? "--convert" : Year ? "--year" : nullptr;
      if (other == nullptr && Line.Again) other = "--again";
      // --undo may go with --dry-run; --history, which only lists, may not.
      if (other == nullptr && History && Line.DryRun) other = "--dry-run";
      if (other != nullptr) return Refuse(Refusal::UndoWithOther, other);
      // --history without operands is accepted and lists all conversions.
      if (Undo && operands == 0) return Refuse(Refusal::NoFiles, "--undo");
      Line.Act = Undo ? Action::Undo : Action::History;
      Line.FileCount = operands;
      return;
    }
    if (Line.Again && !Convert && !Year) return Refuse(Refusal::AgainAlone, "--again");
    if (Convert && Year) return Refuse(Refusal::TwoBatchModes, "--year");
    if (Convert) {
      if (operands == 0) return Refuse(Refusal::NoFiles, "--convert");
      Line.Act = Action::ConvertFiles;
      Line.FileCount = operands;
      return;
    }
    // Only without --convert is an operand a folder, so the second one is the first too many.
    if (operands > 1) return Refuse(Refusal::ExtraOperand, Files[1]);
    if (operands == 1) Line.Folder = Files[0];
    if (Year) {
      Line.Act = Action::ConvertYear;
    } else if (Line.DryRun) {
      // With neither a year nor a dry run, Act keeps the value CommandLine() gave it.
      Refuse(Refusal::DryRunAlone, "--dry-run");
    }
  }
};

// Keeps one byte free for the NUL that DescribeRefusal writes; text that does not fit is cut
// without notice.
void Append(char* out, size_t capacity, size_t& length, const char* s) {
  while (*s != '\0' && length + 1 < capacity) out[length++] = *s++;
}

// An argument as given, but with control bytes as \xNN: it may be a hostile file name
// from a glob, which the terminal showing the message would otherwise obey.
void AppendShown(char* out, size_t capacity, size_t& length, const char* s) {
  char shown[4];
  size_t n = 0;
  while (s[n] != '\0') ++n;
  for (size_t at = 0; at < n;) {
    unsigned k = ShowNameStep(s, n, at, shown);
    // The capacity is checked for each character, so a full buffer can cut a \xNN in the middle.
    for (unsigned i = 0; i < k && length + 1 < capacity; ++i) out[length++] = shown[i];
  }
}

}  // namespace

// files needs room for argc - 1 entries, as every argument may be an operand.
CommandLine ParseCommandLine(int argc, const char* const* argv, const char** files) {
  Reader r{argc, argv, files, CommandLine()};
  size_t operands = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc && !r.Done; ++i) {
    const char* arg = argv[i];
    // A lone "-" is an operand, and after "--" so is everything else, which lets a file name start
    // with a dash.
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
      files[operands++] = arg;
    } else if (arg[1] == '-' && arg[2] == '\0') {
      optionsEnded = true;
    } else if (arg[1] == '-') {
      r.ReadLong(arg, i);
    } else {
      r.ReadShort(arg, i);
    }
  }
  if (!r.Done) r.Finish(operands);
  return r.Line;
}

size_t DescribeRefusal(const CommandLine& line, char* out, size_t capacity) {
  // With no room even for the NUL, out is left untouched.
  if (capacity == 0) return 0;
  size_t n = 0;
  const char* what = "";
  const char* arg = line.Offending != nullptr ? line.Offending : "";
  switch (line.Why) {
    case Refusal::None: what = "nothing to refuse"; break;
    case Refusal::UnknownOption: what = "unknown option "; break;
    case Refusal::MissingValue: what = "two digits of a year must follow "; break;
    case Refusal::UnexpectedValue: what = "this option takes no value: "; break;
    case Refusal::BadYear: what = "a year is two digits, not "; break;
    case Refusal::ExtraOperand: what = "only one folder can be drive C:, not also "; break;
    case Refusal::NoFiles: what = "no roster file named after "; break;
    case Refusal::DryRunAlone: what = "--convert or --year must go with "; break;
    case Refusal::TwoBatchModes: what = "--convert cannot go with "; break;
    case Refusal::AgainAlone: what = "--convert or --year must go with "; break;
    case Refusal::UndoWithOther: what = "--undo and --history go with no other mode, not with "; break;
  }
  Append(out, capacity, n, "nameconv: ");
  Append(out, capacity, n, what);
  if (line.Why != Refusal::None) {
    char shortOption[3] = {'-', line.ShortOption, '\0'};
    Append(out, capacity, n, "'");
    // For an unknown letter in "-nx" the message shows '-x', not the whole bundle.
    AppendShown(out, capacity, n, line.ShortOption != '\0' ? shortOption : arg);
    Append(out, capacity, n, "'");
  }
  Append(out, capacity, n, " (see nameconv --help)");
  // Append and AppendShown stop at capacity - 1, so this write stays inside out; the length
  // returned does not count the NUL.
  out[n] = '\0';
  return n;
}

}  // namespace cli
