// The batch mode on Windows: roster files converted one by one without the screen.
//
// The files are converted by a run of the program of its own (the same nameconv.exe,
// started again with CreateProcessW), as the host forks a child: it converts file after
// file until the last, or until a read or write fault in the middle of one ends it with
// the run-time error report, as in the full-screen converter; the safe replacement keeps
// that file as it was, and a new run carries on from the next file. Recovering
// in-process instead would mean jumping out of the core in the middle of its file and
// heap work, which it is not made for.
#pragma once
#include <string>
#include <vector>

namespace wincli {

// The first argument of a run for the files of a batch; not an option of the command line.
extern const wchar_t kBatchRun[];

struct NamedFile {
  std::wstring Path;  // as given
  std::string Label;  // the same as UTF-8, for the lines
};

// Converts (or, dry, compares) the named files. One line per file; the exit code: 0 all
// converted, 1 not all, 130 stopped by Ctrl-C or Ctrl-Break (after the run under way
// ended, with a line on standard error that says how many files were left).
int ConvertNamedFiles(const std::vector<NamedFile>& files, bool dry);

// The same for every file that the picker lists for the year ("YY*.dat") at the top of
// drive C: (windows::StartFolder made it from folder, as given, or null: the current one).
int ConvertYear(const char (&year)[2], bool dry, const char* folder);

// The run for the files of a batch: kBatchRun REPORT-HANDLE JOBS-HANDLE DRY. Reads every
// file from the jobs pipe, then converts them one by one, sending each one's start,
// changes and outcome through the report pipe; returns the exit code. For tests,
// NAMECONV_TEST_STOP_AT_STEP=N in its environment ends it at the Nth step of its
// rewrites as a kill would (each file's report is the step after its rewrite).
int RunForFiles(int argc, wchar_t** argv);

// A command line that gives back these arguments as Windows programs split them.
std::wstring QuotedCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace wincli
