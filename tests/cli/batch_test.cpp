// The batch mode on scratch folders: files converted one by one, a refused one leaving
// the others to go on, a whole year, and a dry run that writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"

namespace {

using Names = std::vector<std::string>;

// Two players, the end-of-roster line and notes that must come back as they were.
const std::string kEast = RosterLine("E01 0823", "Thistlecote,K") +
                          RosterLine("E02 0439", "Marsk, A, Jr.") +
                          "     \r\nNotes, kept: Marsk, A\r\n";

std::string Line(const std::string& code, const std::string& field,
                 const std::string& rest = "40 .245") {
  return code + field + rest + "\r\n";
}

struct FileState {
  std::string Bytes;
  struct stat St;
};

FileState StateOf(const std::string& path) {
  FileState s{ReadWhole(path), {}};
  stat(path.c_str(), &s.St);
  return s;
}

bool Same(const FileState& a, const FileState& b) {
  return a.Bytes == b.Bytes && a.St.st_ino == b.St.st_ino && a.St.st_size == b.St.st_size &&
         a.St.st_mtim.tv_sec == b.St.st_mtim.tv_sec &&
         a.St.st_mtim.tv_nsec == b.St.st_mtim.tv_nsec && a.St.st_mode == b.St.st_mode;
}

TEST(Batch, NamedFilesAreConvertedOneByOneAndAReadOnlyOneIsRefusedWithItsLine) {
  ScratchFolder dir;
  dir.Write("94EAST.DAT", kEast);
  dir.Write("sub/94west.dat", RosterLine("W01 0101", "Crumbridge, B"));
  std::string locked = dir.Write("94LOCKED.DAT", RosterLine("L01 0202", "Esterholt, N"));
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  FileState lockedBefore = StateOf(locked);

  ProgramRun r = RunCommand(
      {"--convert", "94EAST.DAT", "94LOCKED.DAT", "missing.dat", "sub", "sub/94west.dat"},
      dir.Path);
  EXPECT_EQ(r.ExitCode, 1) << "not all converted";
  EXPECT_EQ(r.Out,
            "94EAST.DAT: converted, 2 name fields changed\n"
            "94LOCKED.DAT: not converted: read-only or access denied (error 5)\n"
            "missing.dat: not converted: No such file or directory\n"
            "sub: not converted: a folder, not a roster file\n"
            "sub/94west.dat: converted, 1 name field changed\n");
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(dir.Read("94EAST.DAT"),
            "E01 0823 KThistlecote,      40 .245\r\n"
            "E02 0439 JMarsk,  ,  r.     40 .245\r\n"
            "     \r\nNotes, kept: Marsk, A\r\n");
  EXPECT_EQ(dir.Read("sub/94west.dat"), "W01 0101 BCrumbridge,       40 .245\r\n");
  EXPECT_TRUE(Same(StateOf(locked), lockedBefore)) << "the refused file is as it was";
  EXPECT_EQ(dir.Names(), (Names{"94EAST.DAT", "94LOCKED.DAT", "sub", "sub/94west.dat"}))
      << "no replacement left behind";

  // A second run, asked for, changes the file again: the Jr. line's first initial is gone
  // for good (but for the history's copy).
  r = RunCommand({"-c", "--again", "94EAST.DAT"}, dir.Path);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(dir.Read("94EAST.DAT"),
            "E01 0823  Thistlecote, K    40 .245\r\n"
            "E02 0439  Marsk, J, Jr.     40 .245\r\n"
            "     \r\nNotes, kept: Marsk, A\r\n");
}

TEST(Batch, AFileNamedTwiceIsConvertedOnce) {
  ScratchFolder dir;
  dir.Write("94A.DAT", RosterLine("A01 0001", "Marsk, A, Jr."));
  ASSERT_EQ(symlink("94A.DAT", (dir.Path + "/94LINK.DAT").c_str()), 0);
  ProgramRun r = RunCommand({"-c", "94A.DAT", "./94A.DAT", "94LINK.DAT"}, dir.Path);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "94A.DAT: converted, 1 name field changed\n"
            "./94A.DAT: skipped: the same file as 94A.DAT, converted once only\n"
            "94LINK.DAT: skipped: the same file as 94A.DAT, converted once only\n");
  EXPECT_EQ(dir.Read("94A.DAT"), "A01 0001 JMarsk,  ,  r.     40 .245\r\n");
}

TEST(Batch, ARosterWhoseTextCannotAllBeHeldIsNotTouched) {
  ScratchFolder dir;
  // More text after the roster than the 16 MiB heap holds.
  const std::string big =
      RosterLine("A01 0001", "Fawnley, P") + "     \r\n" + std::string(17u << 20, 'x');
  dir.Write("94BIG.DAT", big);
  dir.Write("94SMALL.DAT", RosterLine("B01 0002", "Gorsett, W"));
  ProgramRun r = RunCommand({"--year=94", "."}, dir.Path);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out,
            "94BIG.DAT: not converted: too large: the text after the roster cannot all be held "
            "(error 8)\n"
            "94SMALL.DAT: converted, 1 name field changed\n");
  EXPECT_TRUE(dir.Read("94BIG.DAT") == big) << "the large file was changed";
}

TEST(Batch, AReadFaultInTheMiddleOfOneFileStopsOnlyThatFile) {
  // Reading /proc/self/mem from its start fails with EIO: a read fault once the file is
  // open, which ends a run with the run-time error report.
  struct stat st;
  if (stat("/proc/self/mem", &st) != 0 || !S_ISREG(st.st_mode))
    GTEST_SKIP() << "no /proc/self/mem here to give a read fault";
  ScratchFolder dir;
  dir.Write("94A.DAT", RosterLine("A01 0001", "Fawnley, P"));
  ProgramRun r = RunCommand({"--convert", "/proc/self/mem", "94A.DAT"}, dir.Path);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Out.find("/proc/self/mem: not converted: stopped by run-time error "),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("\n94A.DAT: converted, 1 name field changed\n"), std::string::npos) << r.Out;
  EXPECT_EQ(dir.Read("94A.DAT"), "A01 0001 PFawnley,          40 .245\r\n");
}

// A read fault in a file while the files before it wait in the group for their commit:
// those are converted still, and only the faulty one is not.
TEST(Batch, AReadFaultWhileOthersWaitInTheGroupStopsOnlyItsOwnFile) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/strace to make a read fail";
  ScratchFolder dir, state;
  const std::string old = RosterLine("A01 0001", "Fawnley, P");
  const std::string converted = "A01 0001 PFawnley,          40 .245\r\n";
  // The faulty one last: the child after it, and the parent, read fewer times than the
  // first child did, so the injection below meets that child's read alone.
  const Names files = {"94A1.DAT", "94A2.DAT", "94A3.DAT", "94A4.DAT", "94A5.DAT", "94B.DAT"};
  for (const std::string& name : files) dir.Write(name, old);
  std::vector<std::string> env = {"XDG_STATE_HOME=" + state.Path};
  // The child's calls of read, counted as strace counts them for the injection (per
  // process): the last one that gave 94B.DAT's bytes is the converter's.
  std::string trace = state.Path + "/../reads.txt";
  ProgramRun first = RunCommandUnder({"/usr/bin/strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=read"},
                                     {"--year=94"}, dir.Path, env);
  ASSERT_EQ(first.ExitCode, 0) << first.Err;
  for (const std::string& name : files) dir.Write(name, old);
  std::map<std::string, int> counts;
  int when = 0;
  std::istringstream lines(ReadWhole(trace));
  std::remove(trace.c_str());
  for (std::string line; std::getline(lines, line);) {
    int n = ++counts[line.substr(0, line.find(' '))];
    if (line.find("/94B.DAT>") != std::string::npos && line.find(") = 0") == std::string::npos) when = n;
  }
  ASSERT_GT(when, 0) << "94B.DAT was read";
  ProgramRun r = RunCommandUnder({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=read", "-e",
                                  "inject=read:error=EIO:when=" + std::to_string(when)},
                                 {"--year=94"}, dir.Path, env);
  EXPECT_EQ(r.ExitCode, 1);
  std::string converting;
  for (int i = 1; i <= 5; ++i) converting += "94A" + std::to_string(i) + ".DAT: converted, 1 name field changed\n";
  EXPECT_EQ(r.Out.rfind(converting + "94B.DAT: not converted: stopped by run-time error ", 0), 0u) << r.Out;
  EXPECT_NE(r.Out.find("; the file is as it was\n"), std::string::npos) << r.Out;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dir.Read(files[i]), converted) << files[i];
  EXPECT_EQ(dir.Read("94B.DAT"), old);
  EXPECT_EQ(dir.Names(), files) << "nothing left behind";
}

TEST(Batch, AYearConvertsWhatThePickerListsForItAtTheTopOfTheFolder) {
  ScratchFolder dir;
  dir.Write("94a.dat", RosterLine("A01 0001", "Fawnley, P"));
  dir.Write("94 long name.dat", RosterLine("B01 0002", "Gorsett, W"));  // by its alias
  dir.Write("95c.dat", RosterLine("C01 0003", "Skelby, G"));
  dir.Write(".94hidden.dat", RosterLine("H01 0004", "Lumbley, T"));
  dir.Write("94SUB.DAT/94deep.dat", RosterLine("D01 0005", "Vantrell, A"));  // a folder
  const std::string untouched95 = dir.Read("95c.dat"), hidden = dir.Read(".94hidden.dat"),
                    deep = dir.Read("94SUB.DAT/94deep.dat");

  ProgramRun r = RunCommand({"--year=94", dir.Path});
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out,
            "94A.DAT: converted, 1 name field changed\n"
            "94LONG~1.DAT (94 long name.dat): converted, 1 name field changed\n");
  EXPECT_EQ(dir.Read("94a.dat"), "A01 0001 PFawnley,          40 .245\r\n");
  EXPECT_EQ(dir.Read("94 long name.dat"), "B01 0002 WGorsett,          40 .245\r\n");
  EXPECT_EQ(dir.Read("95c.dat"), untouched95);
  EXPECT_EQ(dir.Read(".94hidden.dat"), hidden);
  EXPECT_EQ(dir.Read("94SUB.DAT/94deep.dat"), deep);

  // The folder named, not "here": the user may be anywhere else.
  r = RunCommand({"--year=93", dir.Path});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "nameconv: no file matches 93*.dat in '" + dir.Path + "'\n");
  r = RunCommand({"--year=93"}, dir.Path);
  EXPECT_EQ(r.Err, "nameconv: no file matches 93*.dat in this folder\n");
}

TEST(Batch, ADryRunPrintsEachChangingNameFieldAndWritesNothing) {
  ScratchFolder dir;
  dir.Write("94EAST.DAT", kEast + std::string(1, '\x1a'));
  dir.Write("94PLAIN.DAT",
            Line("P01 0001 ", "Q" + std::string(17, ' ')) + "     \r\n");  // no comma
  dir.Write("94ODD.DAT", RosterLine("O01 0001", "Ab\x1b[2J,C"));  // a control byte in a name
  dir.Write("94LOCKED.DAT", RosterLine("L01 0202", "Esterholt, N"));
  ASSERT_EQ(chmod((dir.Path + "/94LOCKED.DAT").c_str(), 0444), 0);
  std::vector<std::pair<std::string, FileState>> before;
  for (const std::string& n : dir.Names()) before.emplace_back(n, StateOf(dir.Path + "/" + n));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dry-run", "--year", "94", "."},
        std::vector<std::string>{"-nc", "94EAST.DAT", "94LOCKED.DAT", "94ODD.DAT",
                                 "94PLAIN.DAT"}}) {
    ProgramRun r = RunCommand(args, dir.Path);
    EXPECT_EQ(r.ExitCode, 1) << "the read-only one could not be converted";
    EXPECT_EQ(r.Out,
              "94EAST.DAT:1: \" Thistlecote,K    \" -> \"KThistlecote,     \"\n"
              "94EAST.DAT:2: \" Marsk, A, Jr.    \" -> \"JMarsk,  ,  r.    \"\n"
              "94EAST.DAT: would be converted, 2 name fields changing (dry run: nothing written)\n"
              "94LOCKED.DAT: would not be converted: read-only or access denied (error 5)\n"
              "94ODD.DAT:1: \" Ab\\x1B[2J,C         \" -> \"CAb\\x1B[2J,          \"\n"
              "94ODD.DAT: would be converted, 1 name field changing (dry run: nothing written)\n"
              "94PLAIN.DAT: no name field would change (dry run: nothing written)\n")
        << args[0];
    for (const auto& [name, state] : before)
      EXPECT_TRUE(Same(StateOf(dir.Path + "/" + name), state)) << name << " was touched";
    ASSERT_EQ(dir.Names().size(), before.size()) << "nothing created";
  }
}

}  // namespace

// A file name is the user's to choose, and a hostile one must not drive the terminal the
// report is read on, nor split a file's line in two.
TEST(Batch, ControlBytesInAFileNameAreShownAsHex) {
  ScratchFolder dir;
  dir.Write("94\x1b[2J\x1b]0;x\a.dat", RosterLine("A01 0001", "Fawnley, P"));
  dir.Write("94a\nb.dat", RosterLine("B01 0002", "Gorsett, W"));
  dir.Write("94\xc3\xa9t\xe9.dat", RosterLine("C01 0003", "Skelby, G"));  // UTF-8 and not
  dir.Write("94a\\x0Ab.dat", RosterLine("D01 0004", "Lumbley, T"));  // a backslash, not a line end
  ProgramRun r = RunCommand({"-c", "94\x1b[2J\x1b]0;x\a.dat", "94a\nb.dat", "./94a\nb.dat",
                             "94\xc3\xa9t\xe9.dat", "94a\\x0Ab.dat", "no\x7f.dat"},
                            dir.Path);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out,
            "94\\x1B[2J\\x1B]0;x\\x07.dat: converted, 1 name field changed\n"
            "94a\\x0Ab.dat: converted, 1 name field changed\n"
            "./94a\\x0Ab.dat: skipped: the same file as 94a\\x0Ab.dat, converted once only\n"
            "94\xc3\xa9t\\xE9.dat: converted, 1 name field changed\n"
            "94a\\x5Cx0Ab.dat: converted, 1 name field changed\n"
            "no\\x7F.dat: not converted: No such file or directory\n");
  EXPECT_EQ(dir.Read("94a\nb.dat"), "B01 0002 WGorsett,          40 .245\r\n");
}

// Each replacement frees its old inode, whose number the next replacement may well get:
// a file named again must be said to be itself, not the file that had its number before.
TEST(Batch, AFileNamedAgainAfterOthersWereConvertedIsSaidToBeItself) {
  ScratchFolder dir;
  std::vector<std::string> args = {"-c"}, again;
  std::string expected;
  for (int i = 10; i < 30; ++i) {
    std::string name = "94F" + std::to_string(i) + ".DAT";
    dir.Write(name, RosterLine("A01 0001", "Fawnley, P"));
    args.push_back(name);
    again.push_back("./" + name);
    expected += name + ": converted, 1 name field changed\n";
  }
  for (const std::string& path : again)
    expected += path + ": skipped: the same file as " + path.substr(2) + ", converted once only\n";
  args.insert(args.end(), again.begin(), again.end());
  ProgramRun r = RunCommand(args, dir.Path);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out, expected);
}

// Started with standard input, output and error closed (as `nameconv ... <&- >&- 2>&-`):
// the descriptors the program opens must not become them, or what it prints goes where
// its own files and pipes are.
TEST(Batch, ADryRunWithTheStandardDescriptorsClosedStillSucceedsAndWritesNothing) {
  ScratchFolder dir;
  const std::string bytes = RosterLine("A01 0001", "Fawnley, P") + RosterLine("A02 0002", "Ab,C");
  dir.Write("94A.DAT", bytes);
  FileState before = StateOf(dir.Path + "/94A.DAT");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-n", "-c", "94A.DAT"}, std::vector<std::string>{"-n", "-y94"}}) {
    pid_t pid = fork();
    if (pid == 0) {
      setsid();
      if (chdir(dir.Path.c_str()) != 0) _exit(126);
      for (int fd = 0; fd < 3; ++fd) close(fd);
      std::vector<char*> argv = {const_cast<char*>(NAMECONV_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(NAMECONV_BINARY, argv.data());
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << args.back() << ": the dry run was said to fail";
    EXPECT_TRUE(Same(StateOf(dir.Path + "/94A.DAT"), before)) << args.back();
  }
}

TEST(Batch, ARunStoppedBeforeItsReportSaysWhetherTheFileWasRewritten) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/strace to stop a run";
  const std::string old = RosterLine("A01 0001", "Fawnley, P") + "     \r\n";
  const std::string converted = "A01 0001 PFawnley,          40 .245\r\n     \r\n";
  // The child's group syncs the new copy and the history's entry with their file system,
  // renames the copy over the roster, then syncs the folder.
  const struct {
    const char* When;
    const char* Said;
    const std::string& Bytes;
    int ExitCode;
  } cases[] = {
      {"syncfs", "94A.DAT: not converted: stopped by signal 9; the file is as it was\n", old, 1},
      // Holding the new text, it is converted, whatever stopped the run then.
      {"fsync", "94A.DAT: converted, but the run was stopped by signal 9 before it could count the changes\n",
       converted, 0},
  };
  for (const auto& c : cases) {
    ScratchFolder dir;
    dir.Write("94A.DAT", old);
    ProgramRun r = RunCommandUnder(
        {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", std::string("trace=") + c.When, "-e",
         std::string("inject=") + c.When + ":signal=KILL:when=1"},
        {"--convert", "94A.DAT"}, dir.Path, {"XDG_STATE_HOME=" + dir.Path + "/state"});
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.When;
    EXPECT_EQ(r.Out, c.Said) << c.When;
    EXPECT_EQ(dir.Read("94A.DAT"), c.Bytes) << c.When;
    // The stopped run's temporary file and record are gone with it (its history entry is
    // the history's).
    Names names = dir.Names();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n.rfind("state/nameconv/history", 0) == 0; }),
                names.end());
    EXPECT_EQ(names, (Names{"94A.DAT", "state", "state/nameconv", "state/nameconv/pending"})) << c.When;
  }
}

TEST(Batch, WhatTheFolderHasToSayAboutAFileReachesStandardError) {
  ScratchFolder dir;
  std::string roster = RosterLine("A01 0001", "Fawnley, P");
  std::string path = dir.Write("94A.DAT", roster);
  ASSERT_EQ(link(path.c_str(), (dir.Path + "/94B.DAT").c_str()), 0);
  // A hard-linked roster is rewritten in place, which needs a record that no state folder
  // can hold here: it is refused, and why is a note of the run that refused it.
  ProgramRun r = RunCommand({"--convert", "94A.DAT"}, dir.Path,
                            {"HOME", "XDG_STATE_HOME=/dev/null/state"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out,
            "94A.DAT: not converted: it must be rewritten in place, and no state folder can keep the record "
            "of that (error 5)\n");
  EXPECT_NE(r.Err.find("94A.DAT was not rewritten"), std::string::npos) << r.Err;
  EXPECT_EQ(dir.Read("94A.DAT"), roster);
}

// A refused rewrite whose DOS error (5) would name the wrong cause says its own: the user
// can then mend the cause. Each row refuses 94A.DAT (two links, so rewritten in place) and
// leaves it and its folder as they were; 94C.DAT beside it is converted all the same, and
// the read-only 94D.DAT after them is refused as read-only.
TEST(Batch, EachCauseOfARefusedRewriteIsSaidInItsOwnWords) {
  struct Row {
    const char* Cause;
    bool StateFolder;   // a usable state folder is given
    bool PlantJournal;  // a journal that no rewrite of this program left, under the file's name
    const char* Words;
    const char* Converted;  // 94C.DAT's line: without a state folder it cannot be undone
  };
  const Row rows[] = {
      {"no state folder for the record", false, false,
       "it must be rewritten in place, and no state folder can keep the record of that",
       "94C.DAT: converted, 1 name field changed; it cannot be undone: there is no state folder "
       "($XDG_STATE_HOME or $HOME/.local/state) to keep it in\n"},
      {"a journal kept beside the file", true, true,
       "a journal of an interrupted rewrite is kept beside it; it is not converted until that journal goes",
       "94C.DAT: converted, 1 name field changed\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Cause);
    ScratchFolder dir, state;
    std::string roster = RosterLine("A01 0001", "Fawnley, P");
    std::string path = dir.Write("94A.DAT", roster);
    ASSERT_EQ(link(path.c_str(), (dir.Path + "/94B.DAT").c_str()), 0);
    dir.Write("94C.DAT", RosterLine("C01 0003", "Gorsett, W"));
    // Refused after it for a cause of no words of its own: the cause before is not its.
    std::string locked = dir.Write("94D.DAT", RosterLine("D01 0004", "Skelby, C"));
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    if (row.PlantJournal) {
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      char name[64];
      std::snprintf(name, sizeof name, ".nameconv-%llx.jnl", static_cast<unsigned long long>(st.st_ino));
      dir.Write(name, "not a journal of this program");
    }
    Names before = dir.Names();
    std::vector<std::string> env = {"HOME"};
    env.push_back(row.StateFolder ? "XDG_STATE_HOME=" + state.Path : "XDG_STATE_HOME=/dev/null/state");
    ProgramRun r = RunCommand({"--convert", "94A.DAT", "94C.DAT", "94D.DAT"}, dir.Path, env);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "94A.DAT: not converted: " + std::string(row.Words) + " (error 5)\n" + row.Converted +
                         "94D.DAT: not converted: read-only or access denied (error 5)\n");
    EXPECT_EQ(dir.Read("94A.DAT"), roster);
    EXPECT_EQ(dir.Names(), before);
  }
}

// The file may be written, its folder may not: the new copy cannot be made beside it.
TEST(Batch, AWritableRosterInAFolderThatCannotBeWrittenIsSaidSo) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes every folder: run as an ordinary user to see this refusal";
  ScratchFolder dir;
  std::string roster = RosterLine("A01 0001", "Fawnley, P");
  dir.Write("league/94A.DAT", roster);
  std::string league = dir.Path + "/league";
  ASSERT_EQ(chmod(league.c_str(), 0555), 0);
  ProgramRun r = RunCommand({"--convert", "league/94A.DAT"}, dir.Path);
  chmod(league.c_str(), 0755);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out,
            "league/94A.DAT: not converted: its folder cannot be written, and the new copy is made there "
            "(error 5)\n");
  EXPECT_EQ(dir.Read("league/94A.DAT"), roster);
}

// A hard-linked roster is listed under each of its names; converting it once per name
// would lose an initial.
TEST(Batch, AYearConvertsAFileListedUnderTwoNamesOnce) {
  ScratchFolder dir, state;
  std::string path = dir.Write("94LINK.DAT", RosterLine("A01 0001", "Marsk, A, Jr."));
  ASSERT_EQ(link(path.c_str(), (dir.Path + "/94LINK2.DAT").c_str()), 0);
  dir.Write("94OTHER.DAT", RosterLine("B01 0002", "Gorsett, W"));
  ProgramRun r = RunCommand({"--year=94"}, dir.Path, {"XDG_STATE_HOME=" + state.Path});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "94LINK.DAT: converted, 1 name field changed\n"
            "94LINK2.DAT: skipped: the same file as 94LINK.DAT, converted once only\n"
            "94OTHER.DAT: converted, 1 name field changed\n");
  EXPECT_EQ(dir.Read("94LINK2.DAT"), "A01 0001 JMarsk,  ,  r.     40 .245\r\n");
}

// A link to a roster that is named as well (a link another user planted, that sorts
// first): the file is converted once, under its own name, and not refused with the link.
TEST(Batch, AFileNamedByALinkAndByItsOwnNameIsConvertedUnderItsOwn) {
  const std::vector<Names> runs = {{"--year=94"}, {"--convert", "94A.DAT", "94EAST.DAT"}};
  for (const Names& arguments : runs) {
    SCOPED_TRACE(arguments[0]);
    ScratchFolder dir, state;
    dir.Write("94EAST.DAT", RosterLine("A01 0001", "Marsk, A, Jr."));
    ASSERT_EQ(symlink("94EAST.DAT", (dir.Path + "/94A.DAT").c_str()), 0);
    ProgramRun r = RunCommand(arguments, dir.Path, {"XDG_STATE_HOME=" + state.Path});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "94A.DAT: skipped: the same file as 94EAST.DAT, converted once only\n"
              "94EAST.DAT: converted, 1 name field changed\n");
    EXPECT_EQ(dir.Read("94EAST.DAT"), "A01 0001 JMarsk,  ,  r.     40 .245\r\n") << "converted once";
  }
}

// The dry-run line of a comma in the last column of the field, a space after it, reaches
// as far as the initial that the rule moves from beyond that space.
TEST(Batch, ADryRunShowsTheFieldUpToWhereTheInitialWent) {
  ScratchFolder dir;
  dir.Write("94EDGE.DAT", Line("E01 0001 ", "KAbcdefghijklmnop, ", "40 .245"));
  ProgramRun r = RunCommand({"-n", "-c", "94EDGE.DAT"}, dir.Path);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "94EDGE.DAT:1: \"KAbcdefghijklmnop, 4\" -> \"4Abcdefghijklmnop, K\"\n"
            "94EDGE.DAT: would be converted, 1 name field changing (dry run: nothing written)\n");
}

const char* const kStrace = "/usr/bin/strace";

// strace's fault injection on the batch: a signal to the converting child at its nth call
// of a kind. The files of a batch wait in a group: per file its record, its new copy and
// its history entry are each given a name (linkat); then one syncfs makes them all
// durable, each is renamed over its file, and the folder is synced once (fsync).
std::vector<std::string> SignalAtCall(const char* signal, const std::string& call, const char* when) {
  return {kStrace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
          "inject=" + call + ":signal=" + signal + ":when=" + when};
}

// Started as a background job of a script is (SIGINT ignored), a batch keeps it ignored
// in its children: the file is converted and said to be.
TEST(Batch, ABatchStartedWithInterruptIgnoredIsNotStoppedByIt) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no " << kStrace << " to send a signal mid-rewrite";
  const std::string old = RosterLine("A01 0001", "Fawnley, P");
  for (const char* call : {"syncfs", "fsync"}) {  // before the rename, and after it
    const char* when = "1";
    ScratchFolder dir, state;
    dir.Write("94A.DAT", old);
    std::vector<std::string> wrapper = {"/bin/sh", "-c", "trap '' INT; exec \"$@\"", "sh"};
    for (const std::string& w : SignalAtCall("INT", call, when)) wrapper.push_back(w);
    ProgramRun r = RunCommandUnder(wrapper, {"--convert", "94A.DAT"}, dir.Path,
                                   {"XDG_STATE_HOME=" + state.Path});
    EXPECT_EQ(r.ExitCode, 0) << call << r.Err;
    EXPECT_EQ(r.Out, "94A.DAT: converted, 1 name field changed\n") << call;
    EXPECT_EQ(dir.Read("94A.DAT"), "A01 0001 PFawnley,          40 .245\r\n") << call;
  }
}

// Ctrl-C (or a kill) in the middle of a batch: the files under way (the one being written
// and those waiting in its group) stay old or become new, each said so in order, no other
// file is begun, and the batch says how many it left and ends by the signal.
TEST(Batch, AStopSignalEndsTheBatchAfterItsFileAndSaysHowManyWereLeft) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no " << kStrace << " to send a signal mid-rewrite";
  const std::string old = RosterLine("A01 0001", "Fawnley, P");
  const std::string converted = "A01 0001 PFawnley,          40 .245\r\n";
  const std::string notConverted = ": not converted: stopped by signal 2; the file is as it was\n";
  const std::string stoppedAfter = ": converted, but the run was stopped by signal 15 before it could count the changes\n";
  const struct {
    const char* Signal;
    int Number;
    const char* Call;
    const char* When;
    std::string Out;
    int Converted;  // of the files from the first on
    int Left;
  } cases[] = {
      // The second file's new copy given its name: the first waits in the group.
      {"INT", SIGINT, "linkat", "5", "94A.DAT" + notConverted + "94B.DAT" + notConverted, 0, 3},
      // The folder's sync after the group's renames: each of them holds its new text.
      {"TERM", SIGTERM, "fsync", "1",
       "94A.DAT" + stoppedAfter + "94B.DAT" + stoppedAfter + "94C.DAT" + stoppedAfter + "94D.DAT" + stoppedAfter +
           "94E.DAT" + stoppedAfter,
       5, 0},
  };
  const char* const kFiles[] = {"94A.DAT", "94B.DAT", "94C.DAT", "94D.DAT", "94E.DAT"};
  for (const auto& c : cases) {
    ScratchFolder dir, state;
    for (const char* name : kFiles) dir.Write(name, old);
    ProgramRun r = RunCommandUnder(SignalAtCall(c.Signal, c.Call, c.When), {"--year=94"}, dir.Path,
                                   {"XDG_STATE_HOME=" + state.Path});
    EXPECT_EQ(r.Signal, c.Number) << c.Signal << " exit code " << r.ExitCode;
    EXPECT_EQ(r.Out, c.Out) << c.Signal;
    EXPECT_EQ(r.Err, std::string("nameconv: stopped by signal ") + std::to_string(c.Number) + ": " +
                         std::to_string(c.Left) + " of 5 files not looked at, left as they were\n")
        << c.Signal;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dir.Read(kFiles[i]), i < c.Converted ? converted : old) << kFiles[i];
    EXPECT_EQ(dir.Names().size(), 5u) << "no temporary file left";
  }
}

// Output that cannot be written is an error, said on standard error, with exit code 1.
TEST(Batch, AnOutputErrorIsSaidAndEndsTheRunWithExitCode1) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to fill";
  const struct {
    std::vector<std::string> Args;
    Output To;
    const char* Err;
  } cases[] = {
      {{"--version"}, Output::DevFull, "nameconv: write error: No space left on device\n"},
      {{"--help"}, Output::DevFull, "nameconv: write error: No space left on device\n"},
      {{"--year=94"}, Output::DevFull, "nameconv: write error: No space left on device\n"},
      {{"-n", "-c", "94A.DAT", "94B.DAT"}, Output::DevFull, "nameconv: write error: No space left on device\n"},
      {{"--version"}, Output::ClosedPipe, "nameconv: write error: Broken pipe\n"},
      {{"-c", "94A.DAT", "94B.DAT"}, Output::ClosedPipe, "nameconv: write error: Broken pipe\n"},
  };
  for (const auto& c : cases) {
    ScratchFolder dir, state;
    dir.Write("94A.DAT", RosterLine("A01 0001", "Fawnley, P"));
    dir.Write("94B.DAT", RosterLine("B01 0002", "Gorsett, W"));
    ProgramRun r = RunCommandUnder({}, c.Args, dir.Path, {"XDG_STATE_HOME=" + state.Path}, c.To);
    EXPECT_EQ(r.ExitCode, 1) << c.Args[0] << " " << int(c.To);
    EXPECT_EQ(r.Err, c.Err) << c.Args[0] << " " << int(c.To);
  }
}

// A roster line without its CR LF (before a Ctrl-Z in the middle of the line, or at the
// file's end) gets one from a real run: the dry run must not say the file stays as it is.
TEST(Batch, ADryRunSaysAFileWithoutNameChangesWouldStillBeRewritten) {
  ScratchFolder dir;
  const std::string plain = "P01 0001 Q" + std::string(17, ' ') + "40 .245";
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Said;
  } cases[] = {
      {"94CTRLZ.DAT", plain + "\x1a" + "rest\r\n",
       ": no name field would change, but the file would still be rewritten: a roster line gets the CR LF it "
       "lacks (dry run: nothing written)\n"},
      {"94NOEND.DAT", plain,
       ": no name field would change, but the file would still be rewritten: a roster line gets the CR LF it "
       "lacks (dry run: nothing written)\n"},
      {"94WHOLE.DAT", plain + "\r\n     \r\n" + "\x1a", ": no name field would change (dry run: nothing written)\n"},
  };
  for (const auto& c : cases) {
    dir.Write(c.Name, c.Bytes);
    ProgramRun dry = RunCommand({"-n", "-c", c.Name}, dir.Path);
    EXPECT_EQ(dry.ExitCode, 0) << c.Name;
    EXPECT_EQ(dry.Out, c.Name + std::string(c.Said));
    ProgramRun real = RunCommand({"-c", c.Name}, dir.Path);
    EXPECT_EQ(real.Out, c.Name + std::string(": converted, no name field changed\n"));
    bool said = std::string(c.Said).find("still be rewritten") != std::string::npos;
    EXPECT_EQ(dir.Read(c.Name) != c.Bytes, said) << c.Name << ": what the dry run said did not happen";
  }
}

// The batch killed at every system call of its conversions that can matter (each child
// dies at its nth call of one kind, the parent too): every file old or new, each line true
// of its file, and the next start leaves nothing beside the files.
TEST(Batch, AKillAtAnyCallOfTheBatchLeavesEveryFileOldOrNew) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no " << kStrace << " to kill the batch at its calls";
  const std::string old = RosterLine("A01 0001", "Fawnley, P") + "     \r\n";
  const std::string converted = "A01 0001 PFawnley,          40 .245\r\n     \r\n";
  const std::vector<std::string> files = {"94A.DAT", "94B.DAT", "94C.DAT"};
  // syncfs and linkat: the group's commit and the naming of what waits in it.
  const char* const kinds =
      "openat,write,fsync,syncfs,linkat,rename,renameat,renameat2,unlinkat,ftruncate,pwrite64,close";
  auto prepare = [&](ScratchFolder& dir) {
    for (const std::string& f : files) dir.Write(f, old);
    ASSERT_EQ(link((dir.Path + "/94C.DAT").c_str(), (dir.Path + "/95C.DAT").c_str()), 0);  // rewritten in place
  };
  // The calls of a batch that is not stopped, counted per process and kind.
  std::map<std::string, int> most;
  {
    ScratchFolder dir, state;
    prepare(dir);
    std::string trace = state.Path + "/trace.txt";
    ProgramRun r = RunCommandUnder({kStrace, "-f", "-qq", "-o", trace, "-e", std::string("trace=") + kinds},
                                   {"--year=94"}, dir.Path, {"XDG_STATE_HOME=" + state.Path + "/s"});
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    std::map<std::pair<std::string, std::string>, int> counts;
    std::istringstream lines(ReadWhole(trace));
    for (std::string line; std::getline(lines, line);) {
      size_t space = line.find(' '), paren = line.find('(');
      if (space == std::string::npos || paren == std::string::npos || paren < space) continue;
      std::string name = line.substr(space + 1, paren - space - 1);
      name.erase(0, name.find_first_not_of(' '));
      int n = ++counts[{line.substr(0, space), name}];
      most[name] = std::max(most[name], n);
    }
    ASSERT_GT(most["fsync"], 0);
  }
  int runs = 0, oldSeen = 0, newSeen = 0;
  for (const auto& [kind, count] : most) {
    for (int when = 1; when <= count; ++when) {
      std::string where = kind + " #" + std::to_string(when);
      ScratchFolder dir, state;
      prepare(dir);
      std::vector<std::string> env = {"XDG_STATE_HOME=" + state.Path};
      ProgramRun r = RunCommandUnder({kStrace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + kind, "-e",
                                      "inject=" + kind + ":signal=KILL:when=" + std::to_string(when)},
                                     {"--year=94"}, dir.Path, env);
      ++runs;
      for (const std::string& f : files) {
        std::string now = dir.Read(f);
        EXPECT_TRUE(now == old || now == converted) << where << ": " << f << " is a mixture";
        // The parent lived to say it: the line is true of the file.
        if (r.Out.find(f + ": converted") != std::string::npos) {
          EXPECT_EQ(now, converted) << where << " " << f;
        }
        if (r.Out.find(f + ": not converted") != std::string::npos) {
          EXPECT_EQ(now, old) << where << " " << f;
        }
      }
      RunCommand({"--year=93"}, dir.Path, env);  // the next start finishes what was left
      EXPECT_EQ(dir.Names(), (Names{"94A.DAT", "94B.DAT", "94C.DAT", "95C.DAT"})) << where << ": left behind";
      for (const std::string& f : files) {
        std::string now = dir.Read(f);
        EXPECT_TRUE(now == old || now == converted) << where << ": " << f << " after the next start";
        oldSeen += now == old;
        newSeen += now == converted;
      }
      EXPECT_EQ(dir.Read("95C.DAT"), dir.Read("94C.DAT")) << where << ": one file, two names";
    }
  }
  std::printf("%d batches killed at a call\n", runs);
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(newSeen, 0);
}

// Lines of megabytes, for a reader that takes them slowly and for one that takes them at
// once: each file's lines whole, in the order of the files, none lost or said twice.
TEST(Batch, ADryRunOfManyLinesToASlowReaderSaysEveryLineInOrder) {
  ScratchFolder dir;
  constexpr int kFiles = 2000;
  const char* const kNames[] = {"Fawnley, P", "Gorsett, W", "Skelby, G", "Marsk, A"};
  std::string expected;
  for (int f = 0; f < kFiles; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "94F%05d.DAT", f);
    std::string roster;
    for (int i = 0; i < 20; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "A%02d %04d", i, f);
      roster += RosterLine(code, kNames[(f + i) % 4]);
    }
    dir.Write(name, roster + "     \r\n");
    expected += std::string(name) + ": would be converted, 20 name fields changing (dry run: nothing written)\n";
  }
  ProgramRun fast = RunCommand({"--year=94", "--dry-run", "."}, dir.Path);
  ASSERT_EQ(fast.ExitCode, 0) << fast.Err;
  ASSERT_GT(fast.Out.size(), 2u << 20) << "enough lines to go round the child's buffer twice";
  ProgramRun slow = RunCommandUnder({"/bin/sh", "-c", "timeout 60 \"$0\" \"$@\" | { sleep 1; cat; }"},
                                    {"--year=94", "--dry-run", "."}, dir.Path);
  EXPECT_EQ(slow.Err, "");
  EXPECT_TRUE(slow.Out == fast.Out) << "the slow reader's lines differ";
  // Each outcome line once, in file order, after that file's changes.
  std::string outcomes;
  std::istringstream lines(fast.Out);
  std::string line, file;
  int changes = 0;
  while (std::getline(lines, line)) {
    std::string name = line.substr(0, 12);
    if (line.find(": would be converted") != std::string::npos) {
      EXPECT_EQ(changes, 20) << name;
      outcomes += line + "\n";
      changes = 0;
      file.clear();
    } else {
      EXPECT_TRUE(file.empty() || file == name) << line;
      file = name;
      ++changes;
    }
  }
  EXPECT_TRUE(outcomes == expected) << "the outcome lines are not each file's once, in order";
}
