// Program entry on a host: the command line first; then either the batch mode, or the
// terminal and the folder, then the driver.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/driver.h"
#include "platform/host/batch_run.h"
#include "platform/host/host.h"
#include "platform/host/folder/history_store.h"
#include "platform/host/folder/link_trust.h"
#include "platform/host/launch_checks.h"
#include "platform/host/undo_run.h"
#include "platform/shared/command_line.h"
#include "platform/shared/cp437.h"
#include "platform/shared/shown_bytes.h"

namespace {

// What went to standard output reached it, or the error is said and the exit code is 1.
bool OutputWritten() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "nameconv: write error: %s\n", std::strerror(error));
  return false;
}

// Runs at exit, after the terminal was given back: the outcome stays in the shell.
void EchoOutcome() {
  const Text<160>& line = OutcomeLine();
  if (line.Length == 0) return;
  std::fwrite(line.Chars, 1, line.Length, stdout);
  std::fputc('\n', stdout);
  if (!OutputWritten()) _exit(1);  // the last handler to run: nothing is left undone
}

// Started with standard input, output or error closed, the next descriptor opened would
// become it, and a report meant for the user would go into a pipe or file of the program.
void FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) close(null);  // not the lowest free one: leave it closed
  }
}

}  // namespace

int main(int argc, char** argv) {
  FillClosedStandardDescriptors();
  std::vector<const char*> operands(argc > 0 ? static_cast<size_t>(argc) : 1);
  cli::CommandLine line = cli::ParseCommandLine(argc, argv, operands.data());
  switch (line.Act) {
    case cli::Action::Help:
      std::fputs(cli::UsageText(), stdout);
      return OutputWritten() ? 0 : 1;
    case cli::Action::Version:
      std::printf("nameconv %s\n", NAMECONV_VERSION);
      return OutputWritten() ? 0 : 1;
    case cli::Action::Refused: {
      char message[300];
      cli::DescribeRefusal(line, message, sizeof message);
      std::fprintf(stderr, "%s\n", message);
      return 2;
    }
    case cli::Action::Undo:
      return host::UndoFiles(operands.data(), line.FileCount, line.DryRun);
    case cli::Action::History:
      return host::ListHistory(operands.data(), line.FileCount);
    case cli::Action::ConvertFiles:
      folder::KeepHistory = !line.DryRun;
      host::ConvertAgain = line.Again;
      return host::ConvertNamedFiles(operands.data(), line.FileCount, line.DryRun);
    case cli::Action::ConvertYear:
    case cli::Action::Interactive:
      break;
  }
  unsigned owner;
  if (line.Folder != nullptr && folder::ForeignLinkOnPath(line.Folder, owner)) {
    // Drive C: would be a folder another user chose, and its files would be rewritten.
    std::fputs("nameconv: cannot use '", stderr);
    char shown[4];
    for (const char* p = line.Folder; *p != '\0'; ++p)
      std::fwrite(shown, 1, ShowByte(static_cast<uint8_t>(*p), ShowRule::Name, shown), stderr);
    std::fprintf(stderr,
                 "' as drive C: (a symbolic link made by another user (uid %u) on the way, not followed for a rewrite)\n",
                 owner);
    return 2;
  }
  if (line.Folder != nullptr && !host::EnterFolder(line.Folder)) return 2;
  // Each conversion is kept in the history, for an undo.
  folder::KeepHistory = !line.DryRun;
  folder::TellHistoryInNotes = line.Act == cli::Action::Interactive;
  host::ConvertAgain = line.Again;
  if (line.Act == cli::Action::ConvertYear)
    return host::ConvertYear(line.Year, line.DryRun, line.Folder);

  if (!host::TerminalTypeUsable(std::getenv("TERM"))) return 1;
  terminal::UseAsciiGlyphs(
      !host::LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
  std::atexit(EchoOutcome);
  if (int code = host::StartTerminal()) return code;
  host::StartFolder();
  RunProgram();
  return 0;  // not reached: the driver ends the program itself
}
