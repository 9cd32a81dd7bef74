// Program entry on Windows: the command line first (wide, so that every folder name
// arrives whole, and FILE arguments with wildcards expanded here, as the shell does not);
// then either the batch mode, or the folder and the console, then the driver.
#include "platform/windows/win32.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "app/driver.h"
#include "platform/shared/command_line.h"
#include "platform/shared/cp437.h"
#include "platform/windows/command/batch_run.h"
#include "platform/windows/command/launch_checks.h"
#include "platform/windows/command/standard_streams.h"
#include "platform/windows/command/undo_run.h"
#include "platform/windows/command/usage_text.h"
#include "platform/windows/command/wildcard_arguments.h"
#include "platform/windows/folder/history_store.h"
#include "platform/windows/folder/link_trust.h"
#include "platform/windows/folder/listing.h"
#include "platform/windows/windows_backend.h"

namespace {

using wincli::Say;
using wincli::Stream;

// After the console was given back: the outcome stays in the console or the log.
void EchoOutcome() {
  std::string notes = winfolder::TakeLinkNotes();  // links refused on the way
  if (!notes.empty()) Say(Stream::Error, notes);
  const Text<160>& line = OutcomeLine();
  if (line.Length == 0) return;
  std::string text;
  for (unsigned i = 0; i < line.Length; ++i) {
    char glyph[3];
    unsigned n = terminal::Cp437Utf8(static_cast<uint8_t>(line.Chars[i]), glyph);
    text.append(glyph, n);
  }
  Say(Stream::Output, text + "\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wcscmp(argv[1], wincli::kBatchRun) == 0) return wincli::RunForFiles(argc, argv);

  // The shared parser reads UTF-8; each operand maps back to its wide argument.
  std::vector<std::string> utf8(argc > 0 ? static_cast<size_t>(argc) : 0);
  std::vector<const char*> args(utf8.size() + 1, nullptr);
  for (int i = 0; i < argc; ++i) {
    utf8[i] = winfolder::ToUtf8(argv[i]);
    args[i] = utf8[i].c_str();
  }
  auto wideOf = [&](const char* operand) -> std::wstring {
    for (int i = 0; i < argc; ++i)
      if (args[i] == operand) return argv[i];
    return winfolder::ToWide(operand, std::strlen(operand));
  };
  std::vector<const char*> operands(args.size());
  cli::CommandLine line = cli::ParseCommandLine(argc, args.data(), operands.data());
  switch (line.Act) {
    case cli::Action::Help:
      Say(Stream::Output, wincli::WindowsUsageText());
      return 0;
    case cli::Action::Version:
      Say(Stream::Output, std::string("nameconv ") + NAMECONV_VERSION + "\n");
      return 0;
    case cli::Action::Refused: {
      char message[300];
      cli::DescribeRefusal(line, message, sizeof message);
      Say(Stream::Error, std::string(message) + "\n");
      return 2;
    }
    case cli::Action::ConvertFiles:
    case cli::Action::Undo:
    case cli::Action::History: {
      std::vector<wincli::NamedFile> files;
      for (size_t i = 0; i < line.FileCount; ++i) {
        std::vector<std::wstring> named = wincli::ExpandWildcardArgument(wideOf(operands[i]));
        if (named.size() == 1 && named[0] == wideOf(operands[i])) {
          files.push_back({named[0], operands[i]});  // as given: its label keeps every byte typed
          continue;
        }
        for (const std::wstring& name : named) files.push_back({name, winfolder::ToUtf8(name)});
      }
      if (line.Act == cli::Action::Undo) return wincli::UndoFiles(files, line.DryRun);
      if (line.Act == cli::Action::History) return wincli::ListHistory(files);
      wincli::ConvertAgain = line.Again;
      return wincli::ConvertNamedFiles(files, line.DryRun);
    }
    case cli::Action::ConvertYear:
    case cli::Action::Interactive:
      break;
  }
  std::wstring folder = line.Folder != nullptr ? wideOf(line.Folder) : L".";
  std::string why;
  if (line.Folder != nullptr && !wincli::FolderUsable(folder, why)) {
    Say(Stream::Error, std::string("nameconv: cannot use '") + line.Folder + "' as drive C: (" + why + ")\n");
    return 2;
  }
  if (!windows::StartFolder(folder.c_str())) {
    Say(Stream::Error, std::string("nameconv: cannot use '") + (line.Folder ? line.Folder : ".") +
                           "' as drive C: (No such file or directory)\n");
    return 2;
  }
  winfolder::KeepHistory = !line.DryRun;
  winfolder::TellHistoryInNotes = line.Act == cli::Action::Interactive;
  wincli::ConvertAgain = line.Again;
  if (line.Act == cli::Action::ConvertYear) return wincli::ConvertYear(line.Year, line.DryRun, line.Folder);

  windows::WhenTheProgramEnds(EchoOutcome);
  if (int code = windows::StartConsole()) return code;
  RunProgram();
  return 0;  // not reached: the driver ends the program itself
}
