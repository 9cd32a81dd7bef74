// The command line's own parts on Windows: the usage text against the host's, and the
// command line that starts the run for the files of a batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shared/command_line.h"
#include "platform/shared/batch_lines.h"
#include "platform/windows/command/batch_run.h"
#include "platform/windows/command/standard_streams.h"
#include "platform/windows/command/usage_text.h"
#include "platform/windows/win32.h"

#include <shellapi.h>

namespace {

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Each difference stands for whole lines that the host's text has once, and nothing
// else differs: a change to the host's text shows here instead of leaving Windows with
// lines about a terminal.
TEST(UsageText, DiffersFromTheHostsOnlyInTheWindowsLines) {
  const std::string host = cli::UsageText();
  std::string windows = wincli::WindowsUsageText();
  ASSERT_GT(wincli::kUsageDifferenceCount, 0u);
  for (size_t i = 0; i < wincli::kUsageDifferenceCount; ++i) {
    const wincli::UsageDifference& d = wincli::kUsageDifferences[i];
    EXPECT_EQ(Occurrences(host, d.Host), 1u) << d.Host;
    size_t at = host.find(d.Host);
    EXPECT_TRUE(at == 0 || host[at - 1] == '\n') << "not at a line start: " << d.Host;
    EXPECT_EQ(Occurrences(windows, d.Windows), 1u) << d.Windows;
    EXPECT_EQ(windows.find(d.Host), std::string::npos) << d.Host;
    size_t w = windows.find(d.Windows);
    if (w != std::string::npos) windows.replace(w, std::string(d.Windows).size(), d.Host);
  }
  EXPECT_EQ(windows, host) << "the texts differ elsewhere too";
  for (const char* hostOnly : {"TERM", "terminal", "man nameconv "})
    EXPECT_EQ(wincli::WindowsUsageText().find(hostOnly), std::string::npos) << hostOnly;
}

TEST(StandardStreams, LineEndsBecomeCrLfOnce) {
  EXPECT_EQ(wincli::WithWindowsLineEnds("a\nb\r\n\nc"), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(wincli::WithWindowsLineEnds("\n"), "\r\n");
}

// What the batch sends to the run for one file comes back argument for argument as
// Windows splits a command line (CommandLineToArgvW, the same rules as the runtime's).
TEST(BatchRun, ArgumentsSurviveTheCommandLine) {
  const std::vector<std::wstring> arguments = {
      L"C:\\Program Files\\nameconv.exe",
      L"plain",
      L"",
      L"two words",
      L"Z:\\tmp\\season\\",      // a trailing backslash inside quotes
      L"Z:\\tmp\\my season\\",
      L"quote\"inside",
      L"back\\\\\"slashes",
      L"tab\there",
      L"\u00e9quipe \u0394 \u4e2d",
  };
  std::wstring line = wincli::QuotedCommandLine(arguments);
  int count = 0;
  wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(split, nullptr);
  ASSERT_EQ(count, static_cast<int>(arguments.size())) << std::string(line.begin(), line.end());
  for (int i = 0; i < count; ++i) EXPECT_TRUE(arguments[i] == split[i]) << i;
  LocalFree(split);
}

TEST(BatchLines, ARunThatStoppedSaysHow) {
  using batch_lines::Stop;
  using batch_lines::StoppedFile;
  const struct {
    uint32_t ExitCode;
    StoppedFile File;
    const char* Line;
  } cases[] = {
      {152, StoppedFile::AsItWas, "94A.DAT: not converted: stopped by run-time error 152; the file is as it was\n"},
      {0xC0000005u, StoppedFile::Rewritten,
       "94A.DAT: converted, but the run was stopped by exception 0xC0000005 before it could count the changes\n"},
      {101, StoppedFile::Unknown,
       "94A.DAT: not converted: stopped by run-time error 101; whether the file was rewritten cannot be told\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(batch_lines::StoppedLine("94A.DAT", batch_lines::StopOfExitCode(c.ExitCode), c.File), c.Line);
  EXPECT_EQ(batch_lines::StoppedLine("94A.DAT", Stop{Stop::How::Break, 0}, StoppedFile::AsItWas),
            "94A.DAT: not converted: stopped by Ctrl-C; the file is as it was\n");
  EXPECT_EQ(batch_lines::StoppedBatchLine(Stop{Stop::How::Break, 0}, 280, 300),
            "nameconv: stopped by Ctrl-C: 280 of 300 files not looked at, left as they were\n");
  EXPECT_EQ(batch_lines::OutcomeLine("X", batch_lines::kNoDosName, 0, false),
            "X: not converted: the name has no DOS name on drive C:\n");
}

}  // namespace
