// The batch mode on Windows: roster files converted one by one without the screen.
//
// Each file is converted by a run of the program of its own (the same nameconv.exe,
// started again with CreateProcessW for that one file), as the host forks a child: a
// read or write fault in the middle of a file ends a run with the run-time error
// report, as in the full-screen converter, and so ends only that file's run; the safe
// replacement keeps the file as it was. Recovering in-process instead would mean jumping
// out of the core in the middle of its file and heap work, which it is not made for.
#pragma once
#include <string>
#include <vector>

namespace wincli {

// The first argument of a run for one file; not an option of the command line.
extern const wchar_t kOneFileRun[];

struct NamedFile {
  std::wstring Path;  // as given
  std::string Label;  // the same as UTF-8, for the lines
};

// Converts (or, dry, compares) the named files. One line per file; the exit code: 0 all
// converted, 1 not all.
int ConvertNamedFiles(const std::vector<NamedFile>& files, bool dry);

// The same for every file that the picker lists for the year ("YY*.dat") at the top of
// drive C: (windows::StartFolder made it from folder, as given, or null: the current one).
int ConvertYear(const char (&year)[2], bool dry, const char* folder);

// The run for one file: kOneFileRun REPORT-HANDLE DRY FOLDER DOS-NAME LABEL. Reports the
// outcome through the inherited handle and returns the exit code. For tests,
// NAMECONV_TEST_STOP_AT_STEP=N in its environment ends it at the Nth step of its rewrite
// as a kill would (the step after the last is its report).
int RunForOneFile(int argc, wchar_t** argv);

// A command line that gives back these arguments as Windows programs split them.
std::wstring QuotedCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace wincli
