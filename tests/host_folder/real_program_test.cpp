// The real program on drive C:, in a terminal: what odd host names look like in the
// picker, a full disk, and a kill at the system calls of its rewrite.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/host_folder/folder_fixture.h"

namespace folder_test {
namespace {

using Names = std::vector<std::string>;

const char* kProgram = NAMECONV_BINARY;

std::string Roster() {
  std::string s;
  for (int i = 0; i < 200; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "A%03d 0412  Quillbury, T      07 .287\r\n", i);
    s += line;
  }
  return s;
}

std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& n : HostNames(folder))
    if (n.rfind(".nameconv-", 0) == 0) found.push_back(n);
  return found;
}

bool ScreenHas(const VtermScreen& screen, const std::string& text) {
  return screen.Dump().find(text) != std::string::npos;
}

// Types what a user types to convert the first roster of 94: the year, Enter in the
// picker, Enter at the exit prompt; stops early when the program has ended.
void ConvertFirstRoster(PtySession& s) {
  auto shows = [&](const std::string& text) {
    return s.WaitUntil([&] { return s.Exited() || ScreenHas(s.Screen(), text); }, 5000) && !s.Exited();
  };
  if (!shows("Type the two digit year")) return;
  s.Type("94");
  if (!shows("C:\\94*.dat")) return;
  s.Pump(50);
  s.Type("\r");
  if (!shows("Press <ENTER> to Exit program")) return;
  s.Type("\r");
}

// The next run: the year, then Esc in the picker (which has listed the folder), Enter.
void ListAndLeave(const std::string& folder, const std::string& state, const std::string& home = "/tmp") {
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = folder;
  o.Environment = {"XDG_STATE_HOME=" + state, "HOME=" + home};
  ASSERT_TRUE(s.Start(kProgram, {}, o));
  ASSERT_TRUE(s.WaitForText(3, "Type the two digit year"));
  s.Type("94");
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "C:\\94*.dat"); })) << s.Screen().Dump();
  s.Pump(50);
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "Press <ENTER> to Exit program"); }));
  s.Type("\r");
  ASSERT_TRUE(s.WaitForExit());
}

class RealProgram : public FolderTest {};

TEST_F(RealProgram, HostNamesWithControlBytesShowOnlyAsTheirDosNames) {
  WriteHost("94\x1b[2Jx.dat", "a");       // an escape sequence that would clear the screen
  WriteHost("94line\nx.dat", "b");        // a newline
  WriteHost("94bad\xff.dat", "c");        // invalid UTF-8
  WriteHost("94ok.dat", "d");
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = root_;
  o.Environment = {"XDG_STATE_HOME=" + state_};
  ASSERT_TRUE(s.Start(kProgram, {}, o));
  ASSERT_TRUE(s.WaitForText(3, "Type the two digit year"));
  s.Type("94");
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "94__2J~1"); })) << s.Screen().Dump();
  std::string dump = s.Screen().Dump();
  for (const char* name : {"94BAD_~1", "94LINE~1", "94OK", "94__2J~1"})
    EXPECT_NE(dump.find(name), std::string::npos) << name << " in\n" << dump;
  EXPECT_EQ(s.Screen().Text(1, 1, 8), "Valdorik") << "nothing cleared the screen";
  EXPECT_EQ(dump.find("\xef\xbf\xbd"), std::string::npos) << "no replacement character: every cell is a glyph";
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      EXPECT_GE(s.Screen().Cell(column, row).Char, 0x20u) << column << "," << row;
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "Press <ENTER> to Exit program"); }));
  s.Type("\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(ReadHost("94\x1b[2Jx.dat"), "a");
}

TEST_F(RealProgram, AFullDiskStopsWithTheRunTimeErrorAndKeepsTheOldRoster) {
  std::string out;
  if (RunShell("unshare -Urm sh -c 'mount -t tmpfs tmpfs /mnt' 2>&1", out) != 0) {
    GTEST_SKIP() << "no user and mount namespaces here: " << out;
  }
  // 12 KiB of tmpfs: the roster takes two of its three pages, the new one needs two.
  WriteHost("old.bin", Roster());
  ASSERT_EQ(mkdir("mnt", 0755), 0);
  ASSERT_EQ(mkdir("out", 0755), 0);
  WriteHost("run.sh", std::string("mount -t tmpfs -o size=12k tmpfs mnt; cp old.bin mnt/94A.DAT; cd mnt; ") +
                          "set +e; " + kProgram + "; echo $? > ../rc; cp -a . ../out/");
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = root_;
  o.Environment = {"XDG_STATE_HOME=" + state_};
  ASSERT_TRUE(s.Start("/usr/bin/unshare", {"-Urm", "/bin/sh", "-e", "run.sh"}, o));
  ConvertFirstRoster(s);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(ScreenHas(s.Screen(), "Runtime error 101 at ")) << s.Screen().Dump();
  EXPECT_EQ(ReadHost("rc"), "101\n");
  EXPECT_EQ(HostNames("out"), Names{"94A.DAT"}) << "no temporary file left";
  EXPECT_EQ(ReadHost("out/94A.DAT"), Roster());
}

TEST_F(RealProgram, ARosterTooLargeForTheHeapIsRefusedAtOnceAndUntouched) {
  // 2 GiB with no block on disk: read through, it would take many seconds.
  int fd = open("94BIG.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{2} << 30), 0);
  close(fd);
  struct stat before = StatHost("94BIG.DAT");
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = root_;
  o.Environment = {"XDG_STATE_HOME=" + state_};
  ASSERT_TRUE(s.Start(kProgram, {}, o));
  ASSERT_TRUE(s.WaitForText(3, "Type the two digit year"));
  s.Type("94");
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "94BIG"); })) << s.Screen().Dump();
  s.Pump(50);
  auto chosen = std::chrono::steady_clock::now();
  s.Type("\r");
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "File has NOT been converted"); }, 10000))
      << s.Screen().Dump();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - chosen).count();
  std::printf("2 GiB roster refused after %.3f s\n", seconds);
  RecordProperty("refusal_ms", static_cast<int>(seconds * 1000));
  s.Type("\r");
  ASSERT_TRUE(s.WaitForExit());
  struct stat after = StatHost("94BIG.DAT");
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_blocks, before.st_blocks);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(HostNames(), Names{"94BIG.DAT"});
}

TEST_F(RealProgram, AJournalKeptOverAnotherProgramsBytesIsSaidOnTheTerminal) {
  std::string out;
  if (RunShell("strace -V", out) != 0) GTEST_SKIP() << "no strace here";
  // A hard-linked roster in SUB, its rewrite in place killed before the cut to length.
  ASSERT_EQ(mkdir("SUB", 0755), 0);
  WriteHost("SUB/94A.DAT", Roster());
  ASSERT_EQ(link("SUB/94A.DAT", "SUB/94B.DAT"), 0);
  WriteHost("new.bin", Roster().substr(0, 3000));
  RunShell("exec env ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e trace=ftruncate "
           "-e inject=ftruncate:signal=SIGKILL:when=1 " + BinaryFolder() + "/rewrite_driver rewrite 'C:\\SUB\\94A.DAT' new.bin",
           out);
  ASSERT_EQ(Leftovers("SUB").size(), 2u) << "a journal and a temporary file";
  const std::string theirs = "rewritten in place by the game\r\n";
  ASSERT_EQ(RunShell("printf 'rewritten in place by the game\\r\\n' > SUB/94A.DAT", out), 0);
  ListAndLeave(root_, state_);  // Esc in the picker: nothing converted
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = root_;
  o.Environment = {"XDG_STATE_HOME=" + state_};
  ASSERT_TRUE(s.Start(kProgram, {}, o));
  ASSERT_TRUE(s.WaitForText(3, "Type the two digit year"));
  s.Type("94");
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "C:\\94*.dat"); }));
  s.Pump(50);
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitUntil([&] { return ScreenHas(s.Screen(), "Press <ENTER> to Exit program"); }));
  s.Type("\r");
  ASSERT_TRUE(s.WaitForExit());
  s.Pump(100);
  const std::string dump = s.Screen().Dump();
  EXPECT_NE(dump.find("nameconv: kept SUB/.nameconv-"), std::string::npos) << dump;
  EXPECT_NE(dump.find("SUB/94A.DAT was changed by another"), std::string::npos) << dump;
  EXPECT_EQ(ReadHost("SUB/94A.DAT"), theirs) << "the other program's bytes stay";
  EXPECT_EQ(Leftovers("SUB").size(), 1u) << "the journal stays; the temporary file is gone";
}

// Every name below a folder with its type, mode, owner, size, times of change and bytes.
std::string Snapshot(const std::string& folder) {
  std::string out;
  RunShell("cd '" + folder + "' && find . -printf '%p %y %m %U %s %T@ %C@\\n' | sort && "
           "find . -type f -exec md5sum {} + | sort",
           out);
  return out;
}

TEST_F(RealProgram, AStartWritesNothingWhereItNeedsNoRecordAndNeverMakesHome) {
  // A plain start (Esc in the picker) and a dry run need no record at all; a conversion
  // by rename needs one, but $HOME is not made for it when it is missing.
  WriteHost("94A.DAT", Roster());
  ASSERT_EQ(mkdir("home", 0700), 0);
  const std::string home = root_ + "/home", missing = root_ + "/no-home";
  ListAndLeave(root_, "", home);  // an empty XDG_STATE_HOME is no state folder: $HOME is the base
  EXPECT_EQ(HostNames("home"), Names{}) << "Esc in the picker";
  std::string out;
  const std::string program = std::string(kProgram) + " --year=94 ";
  ASSERT_EQ(RunShell("env -u XDG_STATE_HOME HOME='" + home + "' " + program + "--dry-run . 2>&1", out), 0) << out;
  EXPECT_EQ(HostNames("home"), Names{}) << "a dry run: " << out;
  ASSERT_EQ(RunShell("env -u XDG_STATE_HOME HOME='" + missing + "' " + program + ". 2>&1", out), 0) << out;
  EXPECT_EQ(out.rfind("94A.DAT: converted, ", 0), 0u) << out;
  EXPECT_NE(access(missing.c_str(), F_OK), 0) << "a missing $HOME is not made";
}

TEST_F(RealProgram, ADryRunChangesNothingAnywhereAndSaysWhatAStartWouldFinish) {
  std::string out;
  if (RunShell("strace -V", out) != 0) GTEST_SKIP() << "no strace here";
  // A hard-linked roster in SUB, its rewrite in place killed before the cut to length:
  // a journal to play back, a temporary file to remove and their record.
  ASSERT_EQ(mkdir("SUB", 0755), 0);
  WriteHost("SUB/94A.DAT", Roster());
  ASSERT_EQ(link("SUB/94A.DAT", "SUB/94B.DAT"), 0);
  WriteHost("new.bin", Roster().substr(0, 3000));
  RunShell("exec env ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e trace=ftruncate "
           "-e inject=ftruncate:signal=SIGKILL:when=1 " + BinaryFolder() + "/rewrite_driver rewrite 'C:\\SUB\\94A.DAT' new.bin",
           out);
  ASSERT_EQ(Leftovers("SUB").size(), 2u) << "a journal and a temporary file";
  const std::string before = Snapshot(root_) + Snapshot(state_);
  for (const char* folder : {"SUB", "."}) {  // in the roster's own folder, and elsewhere
    SCOPED_TRACE(folder);
    RunShell("cd '" + root_ + "/" + folder + "' && " + kProgram + " --year=94 --dry-run . 2>&1", out);
    EXPECT_EQ(Snapshot(root_) + Snapshot(state_), before) << out;
    EXPECT_NE(out.find("dry run: a real start would put the bytes of"), std::string::npos) << out;
    EXPECT_NE(out.find("dry run: a real start would remove this file"), std::string::npos) << out;
  }
  // What it said is what a start does.
  RunShell("cd SUB && " + BinaryFolder() + "/rewrite_driver check 'C:\\94B.DAT'", out);
  EXPECT_TRUE(ReadHost("SUB/94A.DAT") == Roster());
  EXPECT_EQ(Leftovers("SUB"), Names{});
}

// The system calls of the rewrite in a trace of the program: from the first call of
// the open for reading to the last one before the program shows the outcome.
struct Call {
  std::string Name;
  int Occurrence;
};

std::vector<Call> RewriteCalls(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);)
    if (line.find('(') != std::string::npos && line.rfind("+++", 0) != 0 && line.rfind("---", 0) != 0)
      lines.push_back(line);
  size_t open = 0, rename = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!open && lines[i].find("\"94A.DAT\", O_RDONLY") != std::string::npos) open = i;
    if (open && lines[i].rfind("renameat", 0) == 0) rename = i;
  }
  std::vector<Call> calls;
  if (!open || !rename) return calls;
  size_t first = open, last = rename;
  auto terminal = [](const std::string& l) {
    return l.rfind("poll(", 0) == 0 || l.rfind("read(3,", 0) == 0 || l.rfind("write(3,", 0) == 0;
  };
  while (first > 0 && !terminal(lines[first - 1])) --first;
  while (last + 1 < lines.size() && !terminal(lines[last + 1])) ++last;
  std::map<std::string, int> seen;
  for (size_t i = 0; i <= last; ++i) {
    std::string name = lines[i].substr(0, lines[i].find('('));
    int occurrence = ++seen[name];
    if (i >= first) calls.push_back({name, occurrence});
  }
  return calls;
}

class RealProgramKills : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    std::string out;
    if (RunShell("strace -V", out) != 0) {
      GTEST_SKIP() << "no strace here";
    }
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // a sanitizer's leak check cannot run under ptrace
  }

  void Prepare() {
    std::string out;
    RunShell("rm -rf f && mkdir f", out);
    WriteHost("f/94A.DAT", Roster());
  }

  // One run under strace with its options; the folder afterwards.
  void RunTraced(const std::vector<std::string>& straceOptions) {
    std::vector<std::string> args = {"-qq"};
    args.insert(args.end(), straceOptions.begin(), straceOptions.end());
    args.push_back(kProgram);
    PtySession s(25, 80);
    PtySession::Options o;
    o.Folder = root_ + "/f";
    o.Environment = {"XDG_STATE_HOME=" + state_};
    ASSERT_TRUE(s.Start("/usr/bin/strace", args, o));
    ConvertFirstRoster(s);
    ASSERT_TRUE(s.WaitForExit(10000));
  }
};

TEST_F(RealProgramKills, TheRosterIsTheOldOrTheNewOneAtEachStableCallOfTheRewrite) {
  // Two reference runs: only calls made the same number of times before them in both
  // can be hit by number (the terminal's reads, writes and polls depend on timing;
  // the rewrite driver's test covers those at every call).
  std::vector<Call> reference[2];
  std::string converted;
  for (auto& calls : reference) {
    Prepare();
    RunTraced({"-o", root_ + "/trace.txt"});
    calls = RewriteCalls(ReadHost("trace.txt"));
    converted = ReadHost("f/94A.DAT");
  }
  ASSERT_NE(converted, Roster()) << "the reference run converted the roster";
  ASSERT_FALSE(reference[0].empty());
  std::vector<Call> stable;
  for (const Call& c : reference[0]) {
    bool same = false;
    for (const Call& d : reference[1]) same |= d.Name == c.Name && d.Occurrence == c.Occurrence;
    bool terminalToo = c.Name == "read" || c.Name == "write" || c.Name == "poll";
    if (same && !terminalToo) stable.push_back(c);
  }
  ASSERT_GT(stable.size(), 10u);
  std::printf("%zu of the rewrite's %zu system calls hit by number, each cut short twice\n", stable.size(),
              reference[0].size());

  for (const char* signal : {"KILL", "TERM"}) {
    int oldSeen = 0, newSeen = 0;
    for (const Call& c : stable) {
      SCOPED_TRACE(std::string("SIG") + signal + " at " + c.Name + " #" + std::to_string(c.Occurrence));
      Prepare();
      RunTraced({"-o", "/dev/null", "-e", "trace=" + c.Name, "-e",
                 "inject=" + c.Name + ":signal=SIG" + signal + ":when=" + std::to_string(c.Occurrence)});
      std::string now = ReadHost("f/94A.DAT");
      EXPECT_TRUE(now == Roster() || now == converted) << "never a mixture";
      if (std::string(signal) == "TERM") {
        EXPECT_EQ(Leftovers("f"), Names{}) << "the signal's way out leaves nothing beside the roster";
      }
      ListAndLeave(root_ + "/f", state_);  // the next run
      EXPECT_EQ(Leftovers("f"), Names{}) << "the next run leaves no temporary file and no journal";
      now = ReadHost("f/94A.DAT");
      EXPECT_TRUE(now == Roster() || now == converted);
      oldSeen += now == Roster();
      newSeen += now == converted;
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
  }
}

}  // namespace
}  // namespace folder_test
