// The options as a script meets them: exact output and exit codes, with no terminal at
// all; and the parser's reading of the harder lines.
#include "platform/shared/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/cli/run_program.h"

namespace {

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithExitCode0) {
  const std::string version = std::string("nameconv ") + NAMECONV_VERSION + "\n";
  struct Case {
    std::vector<std::string> Args;
    std::string Out;
  } cases[] = {
      {{"--help"}, cli::UsageText()},
      {{"-h"}, cli::UsageText()},
      {{"--version"}, version},
      {{"-V"}, version},
      {{"-V", "--bogus"}, version},  // the first that decides, left to right
      {{"--help", "no-such-folder"}, cli::UsageText()},
  };
  for (const Case& c : cases) {
    ProgramRun r = RunCommand(c.Args);
    EXPECT_EQ(r.ExitCode, 0) << c.Args[0];
    EXPECT_EQ(r.Out, c.Out) << c.Args[0];
    EXPECT_EQ(r.Err, "") << c.Args[0];
  }
  ProgramRun help = RunCommand({"--help"});
  for (const char* needle : {"--convert", "--year=YY", "--dry-run", "Keys of the picker", "Esc",
                             "Exit status", "man nameconv", "second time"})
    EXPECT_NE(help.Out.find(needle), std::string::npos) << needle;
}

TEST(CommandLine, RefusalsNameTheArgumentOnStandardErrorWithExitCode2) {
  ScratchFolder dir;
  dir.Write("file.dat", "x");
  struct Case {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"--bogus"}, "nameconv: unknown option '--bogus' (see nameconv --help)\n"},
      {{"-x"}, "nameconv: unknown option '-x' (see nameconv --help)\n"},
      {{"-nq"}, "nameconv: unknown option '-q' (see nameconv --help)\n"},
      {{"--help=yes"},
       "nameconv: this option takes no value: '--help=yes' (see nameconv --help)\n"},
      {{"one", "two"},
       "nameconv: only one folder can be drive C:, not also 'two' (see nameconv --help)\n"},
      {{"--year"}, "nameconv: two digits of a year must follow '--year' (see nameconv --help)\n"},
      {{"-y", "199"}, "nameconv: a year is two digits, not '199' (see nameconv --help)\n"},
      {{"--dry-run"},
       "nameconv: --convert or --year must go with '--dry-run' (see nameconv --help)\n"},
      {{"--convert"}, "nameconv: no roster file named after '--convert' (see nameconv --help)\n"},
      {{"-c", "-y94", "a"}, "nameconv: --convert cannot go with '--year' (see nameconv --help)\n"},
      {{"no-such-folder"},
       "nameconv: cannot use 'no-such-folder' as drive C: (No such file or directory)\n"},
      {{"file.dat"}, "nameconv: cannot use 'file.dat' as drive C: (not a folder)\n"},
      {{"--year=94", "file.dat"}, "nameconv: cannot use 'file.dat' as drive C: (not a folder)\n"},
      // Arguments may come from a glob over hostile names: their control bytes are shown.
      {{"a", "b\x1b[31m\n"},
       "nameconv: only one folder can be drive C:, not also 'b\\x1B[31m\\x0A' (see nameconv "
       "--help)\n"},
      {{"--b\x1b]0;x\a"}, "nameconv: unknown option '--b\\x1B]0;x\\x07' (see nameconv --help)\n"},
      {{"-\x7f"}, "nameconv: unknown option '-\\x7F' (see nameconv --help)\n"},
      {{"-y", "\x1b["}, "nameconv: a year is two digits, not '\\x1B[' (see nameconv --help)\n"},
      {{"no\x1b[2J"},
       "nameconv: cannot use 'no\\x1B[2J' as drive C: (No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    ProgramRun r = RunCommand(c.Args, dir.Path);
    EXPECT_EQ(r.ExitCode, 2) << c.Args[0];
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(r.Out, "") << c.Args[0];
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"file.dat"}) << "nothing else done";
}

TEST(CommandLine, AFolderThatCannotBeReadIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder: run as another user to see it";
  ScratchFolder dir;
  ASSERT_EQ(mkdir((dir.Path + "/shut").c_str(), 0), 0);
  ProgramRun r = RunCommand({"shut"}, dir.Path);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err, "nameconv: cannot use 'shut' as drive C: (Permission denied)\n");
}

TEST(CommandLine, WithoutATerminalTheFullScreenConverterSaysSoWithExitCode1) {
  ScratchFolder dir;
  ProgramRun r = RunCommand({dir.Path});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err.rfind("nameconv: no terminal", 0), 0u) << r.Err;
  EXPECT_EQ(r.Out, "");
}

// The parser alone: what each line asks for.
TEST(CommandLine, ParserReadsBundlesValuesAndTheEndOfOptions) {
  struct Case {
    std::vector<const char*> Args;
    cli::Action Act;
    bool Dry;
    std::string Year;
    std::vector<std::string> Operands;
  } cases[] = {
      {{}, cli::Action::Interactive, false, "", {}},
      {{"seasons"}, cli::Action::Interactive, false, "", {"seasons"}},
      {{"-"}, cli::Action::Interactive, false, "", {"-"}},
      {{"-ny94"}, cli::Action::ConvertYear, true, "94", {}},
      {{"--year", "07", "here"}, cli::Action::ConvertYear, false, "07", {"here"}},
      {{"here", "--year=07", "-n"}, cli::Action::ConvertYear, true, "07", {"here"}},
      {{"-nc", "a.dat", "--", "-b.dat"}, cli::Action::ConvertFiles, true, "", {"a.dat", "-b.dat"}},
      {{"--convert", "a.dat", "b.dat"}, cli::Action::ConvertFiles, false, "", {"a.dat", "b.dat"}},
      // Long options cut short, as long as no other one starts the same.
      {{"--dry", "--conv", "a.dat"}, cli::Action::ConvertFiles, true, "", {"a.dat"}},
      {{"--d", "--y=94"}, cli::Action::ConvertYear, true, "94", {}},
      {{"--ye", "95", "here"}, cli::Action::ConvertYear, false, "95", {"here"}},
      {{"--ver"}, cli::Action::Version, false, "", {}},
      {{"--he"}, cli::Action::Help, false, "", {}},
      {{"--h"}, cli::Action::Refused, false, "", {}},  // --help or --history
      {{"--und", "a.dat", "b.dat"}, cli::Action::Undo, false, "", {"a.dat", "b.dat"}},
      {{"--undo", "-n", "a.dat"}, cli::Action::Undo, true, "", {"a.dat"}},
      {{"--history"}, cli::Action::History, false, "", {}},
      {{"--undo"}, cli::Action::Refused, false, "", {}},
      {{"--undo", "--convert", "a.dat"}, cli::Action::Refused, false, "", {}},
      {{"--again", "a.dat"}, cli::Action::Refused, false, "", {}},
      {{"--again", "-c", "a.dat"}, cli::Action::ConvertFiles, false, "", {"a.dat"}},
      {{"--c=x", "a.dat"}, cli::Action::Refused, false, "", {}},
      {{"--dry-runs", "-y94"}, cli::Action::Refused, false, "", {}},
      {{"--=94"}, cli::Action::Refused, false, "", {}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"nameconv"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    std::vector<const char*> files(argv.size());
    cli::CommandLine line =
        cli::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), files.data());
    std::string shown = c.Args.empty() ? "(none)" : c.Args[0];
    EXPECT_EQ(line.Act, c.Act) << shown;
    EXPECT_EQ(line.DryRun, c.Dry) << shown;
    if (c.Act == cli::Action::ConvertYear) {
      EXPECT_EQ(std::string(line.Year, 2), c.Year) << shown;
    }
    std::vector<std::string> operands;
    if (c.Act == cli::Action::ConvertFiles || c.Act == cli::Action::Undo || c.Act == cli::Action::History) {
      operands.assign(files.begin(), files.begin() + static_cast<long>(line.FileCount));
    } else if (line.Folder != nullptr) {
      operands.push_back(line.Folder);
    }
    EXPECT_EQ(operands, c.Operands) << shown;
  }
}

}  // namespace
