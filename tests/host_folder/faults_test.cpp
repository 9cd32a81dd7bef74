// The rewrite under faults: a full disk, read-only and bind mounts (in a user and
// mount namespace of their own), and a kill at every system call of the rewrite.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host_folder/folder_fixture.h"

namespace folder_test {
namespace {

using Names = std::vector<std::string>;

std::string Driver() { return BinaryFolder() + "/rewrite_driver"; }

std::string OldRoster() {
  std::string s;
  for (int i = 0; i < 130; ++i) s += "     1 Player" + std::to_string(i) + ", A   old line of the roster\r\n";
  return s;
}

std::string NewRoster() {
  std::string s;
  for (int i = 0; i < 270; ++i) s += "     1 APlayer" + std::to_string(i) + ",   new line of the roster\r\n";
  return s;
}

std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& n : HostNames(folder))
    if (n.rfind(".nameconv-", 0) == 0) found.push_back(n);
  return found;
}

size_t JournalsIn(const std::string& folder) {
  size_t n = 0;
  for (const std::string& name : Leftovers(folder)) n += name.size() > 4 && name.substr(name.size() - 4) == ".jnl";
  return n;
}

// A shell script run as root of a new user and mount namespace, from the test's folder.
int RunIsolated(const std::string& script, std::string& output) {
  WriteHost("isolated.sh", script);
  return RunShell("unshare -Urm sh -e isolated.sh 2>&1", output);
}

class Faults : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    std::string out;
    if (RunIsolated("mount -t tmpfs tmpfs /mnt && umount /mnt", out) != 0) {
      GTEST_SKIP() << "no user and mount namespaces here: " << out;
    }
    WriteHost("new.bin", NewRoster());
    WriteHost("old.bin", OldRoster());
    ASSERT_EQ(mkdir("out", 0755), 0);
    ASSERT_EQ(mkdir("mnt", 0755), 0);
  }
};

TEST_F(Faults, AFullDiskLeavesTheOldContentAndNoTemporaryFile) {
  // 16 KiB of tmpfs: the old file takes two of its four pages, the new one needs three.
  struct Case {
    const char* onShort;  // what the converter does when the disk takes fewer bytes
    int exitCode;
    const char* says;
  } cases[] = {
      {"runtime", 101, "Runtime error 101 at "},  // the run-time error report
      {"problem", 0, "problem 39"},               // closed anyway: the close refuses
      {"leave", 0, ""},                           // never closed: the program's end removes it
  };
  for (const auto& c : cases) {
    std::string script = "mount -t tmpfs -o size=16k tmpfs mnt; cp old.bin mnt/94A.DAT; cd mnt; set +e; " +
                         Driver() + " rewrite 'C:\\94A.DAT' ../new.bin " + c.onShort +
                         "; echo \"rc=$?\"; cd ..; rm -rf out/*; cp -a mnt/. out/";
    std::string output;
    ASSERT_EQ(RunIsolated(script, output), 0) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.onShort << ": " << output;
    EXPECT_NE(output.find("rc=" + std::to_string(c.exitCode)), std::string::npos) << c.onShort << ": " << output;
    EXPECT_EQ(HostNames("out"), Names{"94A.DAT"}) << c.onShort;
    EXPECT_EQ(ReadHost("out/94A.DAT"), OldRoster()) << c.onShort;
  }
}

TEST_F(Faults, AFullStateFolderStopsOnlyTheRewritesThatNeedARecord) {
  // The rosters' disk has room; the state folder's has none. A rename needs no record;
  // a rewrite in place does, and is refused with that reason, not "the disk is full".
  WriteHost("new.bin", NewRoster());
  std::string script = "mkdir -p st f; mount -t tmpfs -o size=16k tmpfs st; "
                       "dd if=/dev/zero of=st/fill bs=4k count=8 2>/dev/null || true; "
                       "cp old.bin f/94A.DAT; cp old.bin f/94B.DAT; ln f/94B.DAT f/94C.DAT; cd f; set +e; "
                       "for f in 94A 94B; do XDG_STATE_HOME=\"$PWD/../st\" " + Driver() +
                       " rewrite \"C:\\\\$f.DAT\" ../new.bin 2>&1; done; cd ..; "
                       "cmp -s f/94A.DAT new.bin && echo 94A-new; cmp -s f/94B.DAT old.bin && echo 94B-old";
  std::string output;
  ASSERT_EQ(RunIsolated(script, output), 0) << output;
  EXPECT_NE(output.find("converted\n"), std::string::npos) << output;
  EXPECT_NE(output.find("94A-new"), std::string::npos) << "the single-link roster is converted: " << output;
  EXPECT_NE(output.find("problem 5\n"), std::string::npos) << output;
  EXPECT_NE(output.find("94B-old"), std::string::npos) << output;
  EXPECT_NE(output.find("the state folder's disk is full"), std::string::npos) << output;
  EXPECT_EQ(output.find("problem 39"), std::string::npos) << output;
}

TEST_F(Faults, AFileOnAReadOnlyMountIsRefusedEvenForRoot) {
  std::string script = std::string("mkdir -p ro; printf old > ro/94A.DAT; ") +
                       "mount --bind ro mnt; mount -o remount,bind,ro mnt; cd mnt; set +e; " + Driver() +
                       " rewrite 'C:\\94A.DAT' ../new.bin; cd ..; ls -A mnt; cat mnt/94A.DAT";
  std::string output;
  ASSERT_EQ(RunIsolated(script, output), 0) << output;
  EXPECT_EQ(output, "problem 5\n94A.DAT\nold");
}

TEST_F(Faults, ABindMountedFileIsRewrittenInPlaceThroughItsJournal) {
  // A rename over a mount point is refused; the rewrite goes in place instead.
  WriteHost("outside.dat", OldRoster());
  std::string script = std::string("printf x > mnt/94A.DAT; mount --bind outside.dat mnt/94A.DAT;") +
                       " cd mnt; set +e; " + Driver() + " rewrite 'C:\\94A.DAT' ../new.bin; ls -A";
  std::string output;
  ASSERT_EQ(RunIsolated(script, output), 0) << output;
  EXPECT_EQ(output, "converted\n94A.DAT\n");
  EXPECT_EQ(ReadHost("outside.dat"), NewRoster());
}

// One system call of a rewrite as a reference trace has it: its name and how many
// times it had been made by then.
struct Call {
  std::string Name;
  int Occurrence;
  std::string Line;  // as the trace shows it
};

// The lines of a trace file, one per call.
std::vector<std::string> TraceLines(const std::string& traceFile) {
  std::istringstream lines(ReadHost(traceFile));
  std::vector<std::string> calls;
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  return calls;
}

std::vector<Call> RewriteCalls(const std::string& traceFile) {
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  std::istringstream lines(ReadHost(traceFile));
  std::string line;
  bool inRewrite = false;
  while (std::getline(lines, line)) {
    size_t paren = line.find('(');
    if (line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0 || paren == std::string::npos) continue;
    std::string name = line.substr(0, paren);
    int occurrence = ++seen[name];
    // The allocator's calls change nothing on disk, and under a sanitizer how many there
    // are differs from run to run, so a kill at "the nth mmap" may never come.
    bool memory = name == "mmap" || name == "munmap" || name == "mremap" || name == "brk" ||
                  name == "mprotect" || name == "madvise";
    if (inRewrite && !memory && name != "exit_group") calls.push_back({name, occurrence, line});  // the rewrite is over by then
    if (line.find("nameconv-rewrite-begins") != std::string::npos) inRewrite = true;
  }
  return calls;
}

class Kills : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    std::string out;
    if (RunShell("strace -V", out) != 0) {
      GTEST_SKIP() << "no strace here";
    }
    WriteHost("new.bin", NewRoster());
  }

  // A fresh folder "f" with the old roster, and a second name for it when hardLinked.
  // The state folder goes too: each run makes it, as the first run after an install does.
  void Prepare(bool hardLinked) {
    std::string out;
    RunShell("rm -rf f '" + state_ + "/nameconv' && mkdir f", out);
    WriteHost("f/94A.DAT", OldRoster());
    if (hardLinked) {
      ASSERT_EQ(link("f/94A.DAT", "f/94B.DAT"), 0);
    }
  }

  // Kills the rewrite at each of its system calls, once with SIGKILL and once with
  // SIGTERM, and checks the file and what is left beside it.
  void KillAtEveryCall(bool hardLinked) {
    // Shorter than the old content in place, so that a cut between the overwrite and
    // the cut to length would leave a mixture that only the journal can undo.
    const std::string fresh = hardLinked ? NewRoster().substr(0, 3000) : NewRoster();
    WriteHost("new.bin", fresh);
    Prepare(hardLinked);
    std::string out;
    // A sanitizer's leak check cannot run under ptrace; the rest of it can.
    std::string rewrite = "env ASAN_OPTIONS=detect_leaks=0 " + Driver() + " rewrite 'C:\\94A.DAT' ../new.bin";
    ASSERT_EQ(RunShell("cd f && strace -qq -o ../trace.txt " + rewrite, out), 0) << out;
    ASSERT_EQ(out, "converted\n");
    std::vector<Call> calls = RewriteCalls("trace.txt");
    ASSERT_GT(calls.size(), 10u);
    RecordProperty("system_calls_of_the_rewrite", static_cast<int>(calls.size()));
    std::printf("%zu system calls in the rewrite, each cut short twice\n", calls.size());
    for (const char* signal : {"KILL", "TERM"}) {
      int oldSeen = 0, newSeen = 0, journalsLeft = 0;
      for (const Call& c : calls) {
        SCOPED_TRACE(std::string("SIG") + signal + " at " + c.Name + " #" + std::to_string(c.Occurrence));
        Prepare(hardLinked);
        std::string inject = c.Name + ":signal=SIG" + signal + ":when=" + std::to_string(c.Occurrence);
        int rc = RunShell("cd f && exec strace -qq -o /dev/null -e trace=" + c.Name + " -e inject=" + inject + " " +
                              rewrite,
                          out);
        EXPECT_NE(rc, 0) << "the run was cut short: " << out;
        std::string now = ReadHost("f/94A.DAT");
        bool journalLeft = false;
        for (const std::string& n : Leftovers("f")) journalLeft |= n.size() > 4 && n.substr(n.size() - 4) == ".jnl";
        if (std::string(signal) == "TERM") {
          EXPECT_EQ(Leftovers("f"), Names{}) << "the signal handler leaves nothing beside the file";
        }
        journalsLeft += journalLeft;
        if (!journalLeft) {
          EXPECT_TRUE(now == OldRoster() || now == fresh) << "never a mixture";
        }
        ASSERT_EQ(RunShell("cd f && " + Driver() + " check 'C:\\94A.DAT'", out), 0);  // the next run
        EXPECT_EQ(Leftovers("f"), Names{}) << "the next run leaves no temporary file and no journal";
        now = ReadHost("f/94A.DAT");
        EXPECT_TRUE(now == OldRoster() || now == fresh) << "old or new, never a mixture";
        oldSeen += now == OldRoster();
        newSeen += now == fresh;
        if (hardLinked) {
          EXPECT_EQ(ReadHost("f/94B.DAT"), now);
          EXPECT_EQ(StatHost("f/94A.DAT").st_ino, StatHost("f/94B.DAT").st_ino);
        }
      }
      EXPECT_GT(oldSeen, 0) << "some kills came before the new content was final";
      EXPECT_GT(newSeen, 0) << "some came after";
      if (hardLinked && std::string(signal) == "KILL") {
        EXPECT_GT(journalsLeft, 0) << "some kills left a journal for the next run to play back";
      }
    }
  }

  // Makes each call of the rewrite fail in turn (EIO) and checks that what the run
  // says agrees with the file once the next run has been: "converted" only with the new
  // content, a problem only with the old one, and nothing left beside it. A failing
  // sync before the old bytes are overwritten must stop the rewrite.
  void FailAtEveryCall(bool hardLinked) {
    const std::string fresh = hardLinked ? NewRoster().substr(0, 3000) : NewRoster();
    WriteHost("new.bin", fresh);
    Prepare(hardLinked);
    std::string out;
    std::string rewrite = "env ASAN_OPTIONS=detect_leaks=0 " + Driver() + " rewrite 'C:\\94A.DAT' ../new.bin";
    ASSERT_EQ(RunShell("cd f && strace -qq -o ../trace.txt " + rewrite, out), 0) << out;
    ASSERT_EQ(out, "converted\n");
    std::vector<Call> calls = RewriteCalls("trace.txt");
    bool overwritten = false;  // the old bytes (in place) or the old name (rename) are gone
    int problems = 0, converted = 0;
    for (const Call& c : calls) {
      if (c.Line.rfind("write(1,", 0) == 0) continue;  // the driver's own report
      if (c.Name == "brk" || c.Name == "mmap" || c.Name == "munmap" || c.Name == "mprotect") continue;
      bool replacing = c.Name == "pwrite64" || c.Name == "rename" || c.Name == "renameat" ||
                       c.Name == "renameat2";
      bool hitsTheNewName = replacing && c.Line.find("94A.DAT") != std::string::npos;
      if (hardLinked ? c.Name == "pwrite64" : hitsTheNewName) overwritten = true;
      SCOPED_TRACE("EIO at " + c.Line);
      Prepare(hardLinked);
      std::string inject = c.Name + ":error=EIO:when=" + std::to_string(c.Occurrence);
      RunShell("cd f && exec strace -qq -o /dev/null -e trace=" + c.Name + " -e inject=" + inject + " " + rewrite,
               out);
      bool said = out == "converted\n";
      EXPECT_TRUE(said || out.rfind("problem ", 0) == 0) << out;
      if (!overwritten && c.Name == "fsync") {
        EXPECT_FALSE(said) << "a sync failed before the old content was given up";
      }
      std::string check;
      ASSERT_EQ(RunShell("cd f && " + Driver() + " check 'C:\\94A.DAT'", check), 0);
      EXPECT_EQ(Leftovers("f"), Names{}) << "nothing beside the file after the next run";
      std::string now = ReadHost("f/94A.DAT");
      EXPECT_TRUE(now == (said ? fresh : OldRoster()))
          << out << "the file holds " << (now == fresh ? "the new" : now == OldRoster() ? "the old" : "a mixture");
      if (hardLinked) {
        EXPECT_EQ(StatHost("f/94A.DAT").st_ino, StatHost("f/94B.DAT").st_ino);
      }
      problems += !said;
      converted += said;
    }
    EXPECT_GT(problems, 0);
    EXPECT_GT(converted, 0) << "some failures are retried or do not matter";
  }
};

TEST_F(Kills, ARenamedReplacementIsTheOldOrTheNewFileAtEveryCall) { KillAtEveryCall(false); }

TEST_F(Kills, AJournaledRewriteInPlaceIsTheOldOrTheNewFileAtEveryCall) { KillAtEveryCall(true); }

TEST_F(Kills, AFailureAtAnyCallOfARenamedReplacementIsReportedAsItEnds) { FailAtEveryCall(false); }

TEST_F(Kills, AFailureAtAnyCallOfARewriteInPlaceIsReportedAsItEnds) { FailAtEveryCall(true); }

TEST_F(Kills, AJournalThatCannotBePlayedBackYetStaysAndItsFileIsNotRead) {
  // The runs are those of the file's owner, not root, so that a file without write
  // permission cannot be written back.
  if (getuid() != 0) GTEST_SKIP() << "needs root: the runs are made as another user (uid 65534)";
  // What that user runs is copied where it can reach it (the build may be in a folder
  // only its owner enters), with a state folder of its own.
  std::string out;
  ASSERT_EQ(RunShell("mkdir bin && cp '" + Driver() + "' bin/ && mkdir '" + state_ + "/owner' && chown 65534:65534 '" +
                         state_ + "/owner' && chmod 0755 '" + state_ + "' . bin 2>&1",
                     out),
            0)
      << out;
  const std::string driver = root_ + "/bin/rewrite_driver";
  // A sanitizer's leak check cannot run under ptrace.
  const std::string asOwner = "env ASAN_OPTIONS=detect_leaks=0 XDG_STATE_HOME='" + state_ +
                              "/owner' setpriv --reuid 65534 --regid 65534 --clear-groups ";
  struct Case {
    const char* what;
    const char* before;   // done to the folder before the next run
    const char* inject;   // strace fault of that run
  } cases[] = {
      {"the file lost its write permission", "chmod 0444 f/94A.DAT", ""},
      {"reading the journal fails", "", "-P \"$PWD/$(ls -A | grep 'jnl$')\" -e trace=pread64 -e inject=pread64:error=EIO "},
  };
  const std::string fresh = NewRoster().substr(0, 3000);
  WriteHost("new.bin", fresh);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(true);
    ASSERT_EQ(RunShell("chown -R 65534:65534 f", out), 0) << out;
    // Killed between the overwrite and the cut to length: a mixture that only the
    // journal can undo.
    RunShell("cd f && exec " + asOwner + "strace -qq -o /dev/null -e trace=ftruncate -e inject=ftruncate:signal=SIGKILL:when=1 " +
                 driver + " rewrite 'C:\\94A.DAT' ../new.bin",
             out);
    std::string mixture = ReadHost("f/94A.DAT");
    ASSERT_NE(mixture, OldRoster());
    ASSERT_NE(mixture, fresh);
    ASSERT_EQ(JournalsIn("f"), 1u);
    RunShell(std::string(c.before) + " 2>&1", out);
    ASSERT_EQ(RunShell("cd f && " + asOwner + "strace -qq -o /dev/null " + c.inject + driver + " check 'C:\\94A.DAT'", out), 0);
    EXPECT_NE(out.rfind("0 ", 0), 0u) << "a file with a journal still to play back is not read: " << out;
    EXPECT_EQ(JournalsIn("f"), 1u) << "the journal is the only copy of the old bytes";
    ASSERT_EQ(RunShell("chmod 0644 f/94A.DAT && cd f && " + asOwner + driver + " check 'C:\\94A.DAT'", out), 0);
    EXPECT_EQ(out, "0 " + std::to_string(OldRoster().size()) + "\n");
    EXPECT_TRUE(ReadHost("f/94A.DAT") == OldRoster());
    EXPECT_EQ(Leftovers("f"), Names{});
  }
}

// A hard-linked roster in SUB of drive C:, rewritten by a run started in C:'s root.
class InPlaceKills : public Kills {
 protected:
  void PrepareSub() {
    std::string out;
    RunShell("rm -rf f && mkdir -p f/SUB", out);
    WriteHost("f/SUB/94A.DAT", OldRoster());
    ASSERT_EQ(link("f/SUB/94A.DAT", "f/SUB/94B.DAT"), 0);
    WriteHost("f/OTHER.DAT", "another file");
  }
  std::string Rewrite() const {
    return "env ASAN_OPTIONS=detect_leaks=0 " + Driver() + " rewrite 'C:\\SUB\\94A.DAT' ../new.bin";
  }
  // A complete later run in C:'s root that never lists or opens anything in SUB.
  std::string StartElsewhere(std::string& out) const {
    RunShell("cd f && " + Driver() + " check 'C:\\OTHER.DAT' 2>&1", out);
    return out;
  }
  std::vector<std::string> LeftAnywhere() {
    std::vector<std::string> all = Leftovers("f/SUB");
    for (const std::string& n : Leftovers("f")) all.push_back(n);
    for (const std::string& n : HostNames(state_ + "/nameconv/pending")) all.push_back("record " + n);
    return all;
  }
};

TEST_F(InPlaceKills, AKillAtAnyWriteIsFinishedByTheNextStartWhereverItBegins) {
  const std::string fresh = NewRoster().substr(0, 3000);  // shorter: a cut left undone is a mixture
  WriteHost("new.bin", fresh);
  PrepareSub();
  std::string out;
  ASSERT_EQ(RunShell("cd f && strace -qq -o ../trace.txt " + Rewrite(), out), 0) << out;
  ASSERT_EQ(out, "converted\n");
  std::vector<Call> writes;
  bool inPlace = false;
  for (const Call& c : RewriteCalls("trace.txt")) {
    inPlace |= c.Name == "pwrite64";
    if (inPlace && (c.Name == "pwrite64" || c.Name == "ftruncate" || c.Name == "fsync" || c.Name == "unlinkat"))
      writes.push_back(c);
  }
  ASSERT_GE(writes.size(), 3u);
  int mixtures = 0;
  for (const Call& c : writes) {
    SCOPED_TRACE("SIGKILL at " + c.Line);
    PrepareSub();
    RunShell("cd f && exec strace -qq -o /dev/null -e trace=" + c.Name + " -e inject=" + c.Name +
                 ":signal=SIGKILL:when=" + std::to_string(c.Occurrence) + " " + Rewrite(),
             out);
    std::string now = ReadHost("f/SUB/94A.DAT");
    mixtures += now != OldRoster() && now != fresh;
    StartElsewhere(out);
    now = ReadHost("f/SUB/94A.DAT");
    EXPECT_TRUE(now == OldRoster() || now == fresh) << "old or new, never a mixture";
    EXPECT_EQ(ReadHost("f/SUB/94B.DAT"), now);
    EXPECT_EQ(LeftAnywhere(), Names{}) << "no journal, temporary file or record left anywhere";
  }
  EXPECT_GT(mixtures, 0) << "some kills left a mixture that only the journal could undo";
}

TEST_F(InPlaceKills, AKillWhileTheOldBytesArePutBackIsFinishedTooAtTheNextStart) {
  std::string fresh;  // long enough for several writes, and longer than the old roster
  while (fresh.size() < 200000) fresh += NewRoster();
  WriteHost("new.bin", fresh);
  PrepareSub();
  std::string out;
  RunShell("cd f && exec strace -qq -o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=SIGKILL:when=2 " +
               Rewrite(),
           out);
  ASSERT_EQ(JournalsIn("f/SUB"), 1u);
  // The next start puts the old bytes back and is killed before it cuts the file.
  RunShell("cd f && exec strace -qq -o /dev/null -e trace=ftruncate -e inject=ftruncate:signal=SIGKILL:when=1 " +
               Driver() + " check 'C:\\OTHER.DAT'",
           out);
  std::string now = ReadHost("f/SUB/94A.DAT");
  ASSERT_EQ(now.substr(0, OldRoster().size()), OldRoster()) << "the old bytes are back, the cut is not";
  ASSERT_GT(now.size(), OldRoster().size());
  ASSERT_EQ(JournalsIn("f/SUB"), 1u);
  StartElsewhere(out);
  EXPECT_TRUE(ReadHost("f/SUB/94A.DAT") == OldRoster()) << out;
  EXPECT_EQ(LeftAnywhere(), Names{}) << out;
}

TEST_F(InPlaceKills, AJournalIsNotPlayedOverWhatAnotherProgramWroteSince) {
  const std::string fresh = NewRoster().substr(0, 3000);
  WriteHost("new.bin", fresh);
  PrepareSub();
  std::string out;
  // Killed between the overwrite and the cut to length: a mixture and its journal.
  RunShell("cd f && exec strace -qq -o /dev/null -e trace=ftruncate -e inject=ftruncate:signal=SIGKILL:when=1 " +
               Rewrite(),
           out);
  ASSERT_EQ(JournalsIn("f/SUB"), 1u);
  ino_t inode = StatHost("f/SUB/94A.DAT").st_ino;
  // Another program (an editor that keeps the inode, a copy from a backup) writes the file.
  const std::string theirs = "the other program's roster\r\n";
  ASSERT_EQ(RunShell("printf 'the other program'\\''s roster\\r\\n' > f/SUB/94A.DAT", out), 0) << out;
  ASSERT_EQ(StatHost("f/SUB/94A.DAT").st_ino, inode);
  for (int start = 0; start < 2; ++start) {  // Esc at once, and again: it keeps saying so
    StartElsewhere(out);
    EXPECT_EQ(ReadHost("f/SUB/94A.DAT"), theirs) << "the other program's bytes stay";
    EXPECT_EQ(JournalsIn("f/SUB"), 1u) << "the journal stays";
    EXPECT_NE(out.find("SUB/94A.DAT was changed by another program"), std::string::npos) << out;
    EXPECT_NE(out.find("nameconv: kept SUB/.nameconv-"), std::string::npos) << out;
  }
  uint16_t error;
  RunShell("cd f && " + Driver() + " check 'C:\\SUB\\94A.DAT' 2>/dev/null", out);
  EXPECT_EQ(out, "0 " + std::to_string(theirs.size()) + "\n") << "the file is read as it is";
  (void)error;
}

TEST_F(InPlaceKills, AFailureAfterTheFirstWritePutsTheOldBytesBackAtOnce) {
  // A roster that grows, and then one that shrinks; each call of the in-place path from
  // the first lengthening or overwrite on fails in turn, and the cut fails every time.
  for (const std::string& fresh : {NewRoster(), NewRoster().substr(0, 3000)}) {
    WriteHost("new.bin", fresh);
    PrepareSub();
    std::string out;
    ASSERT_EQ(RunShell("cd f && strace -qq -o ../trace.txt " + Rewrite(), out), 0) << out;
    std::vector<std::pair<std::string, std::string>> faults = {{"ftruncate", "ftruncate:error=EIO"}};
    bool inPlace = false;
    for (const Call& c : RewriteCalls("trace.txt")) {
      inPlace |= c.Name == "pwrite64" || c.Name == "ftruncate";
      if (inPlace && c.Line.rfind("write(1,", 0) != 0 && c.Name != "exit_group")
        faults.push_back({c.Name, c.Name + ":error=EIO:when=" + std::to_string(c.Occurrence)});
    }
    for (const auto& f : faults) {
      SCOPED_TRACE(f.second + (fresh.size() > OldRoster().size() ? " (grows)" : " (shrinks)"));
      PrepareSub();
      RunShell("cd f && exec strace -qq -o /dev/null -e trace=" + f.first + " -e inject=" + f.second + " " + Rewrite(),
               out);
      std::string now = ReadHost("f/SUB/94A.DAT");
      if (out == "converted\n") {
        EXPECT_EQ(now, fresh);
        continue;
      }
      EXPECT_EQ(out.rfind("problem ", 0), 0u) << out;
      EXPECT_TRUE(now == OldRoster()) << "the old bytes at once, not at the next run";
      EXPECT_EQ(JournalsIn("f/SUB"), 0u);
      EXPECT_EQ(ReadHost("f/SUB/94B.DAT"), now);
    }
  }
}

TEST_F(InPlaceKills, WithoutAStateFolderNoFileIsOverwrittenThatOnlyItsOwnFolderCouldMend) {
  // No record could name the journal: a start elsewhere would never find it.
  const std::string fresh = NewRoster().substr(0, 3000);
  WriteHost("new.bin", fresh);
  PrepareSub();
  const std::string noState = "env -u XDG_STATE_HOME -u HOME ";
  std::string said, out;
  RunShell("cd f && exec " + noState + "strace -qq -o /dev/null -e trace=ftruncate -e inject=ftruncate:signal=SIGKILL:when=1 " +
               Rewrite() + " 2>&1",
           said);
  RunShell("cd f && " + noState + Driver() + " check 'C:\\OTHER.DAT' 2>&1", out);
  std::string now = ReadHost("f/SUB/94A.DAT");
  EXPECT_TRUE(now == OldRoster() || now == fresh) << "old or new after a start elsewhere, never a mixture";
  EXPECT_EQ(ReadHost("f/SUB/94B.DAT"), now);
  EXPECT_EQ(LeftAnywhere(), Names{});
  EXPECT_NE(said.find("problem 5"), std::string::npos) << said;
  EXPECT_NE(said.find("no record of that could be kept in a state folder"), std::string::npos) << "the user is told why: " << said;
}

TEST_F(InPlaceKills, AJournalThatCannotBeRemovedAtTheEndIsGoneAfterTheNextStartWhereverItBegins) {
  const std::string fresh = NewRoster().substr(0, 3000);
  WriteHost("new.bin", fresh);
  PrepareSub();
  std::string out;
  ASSERT_EQ(RunShell("cd f && strace -qq -o ../trace.txt " + Rewrite(), out), 0) << out;
  std::string inject;
  for (const Call& c : RewriteCalls("trace.txt"))
    if (c.Name == "unlinkat" && c.Line.find(".jnl\"") != std::string::npos)
      inject = "unlinkat:error=EIO:when=" + std::to_string(c.Occurrence);
  ASSERT_FALSE(inject.empty()) << ReadHost("trace.txt");
  PrepareSub();
  RunShell("cd f && exec strace -qq -o /dev/null -e trace=unlinkat -e inject=" + inject + " " + Rewrite(), out);
  EXPECT_EQ(out, "converted\n");
  StartElsewhere(out);
  EXPECT_TRUE(ReadHost("f/SUB/94A.DAT") == fresh);
  EXPECT_EQ(LeftAnywhere(), Names{}) << out;
}

TEST_F(InPlaceKills, AStartElsewhereWhileARunMakesItsRecordLeavesThatRecordForTheNextStart) {
  // The run is held just before it locks its new record; meanwhile another run starts
  // and finishes what ended runs left. Then the first is killed in the middle of its
  // overwrite: its record must still be there for a start elsewhere to undo it.
  const std::string fresh = NewRoster().substr(0, 3000);
  WriteHost("new.bin", fresh);
  PrepareSub();
  std::string out;
  RunShell("cd f && { strace -qq -o /dev/null -e trace=flock,ftruncate -e inject=flock:delay_enter=2000000:when=1 "
           "-e inject=ftruncate:signal=SIGKILL:when=1 " +
               Rewrite() + " & } ; sleep 0.3; " + Driver() + " check 'C:\\OTHER.DAT'; wait",
           out);
  std::string mixture = ReadHost("f/SUB/94A.DAT");
  ASSERT_TRUE(mixture != OldRoster() && mixture != fresh) << "killed in the middle of the overwrite: " << out;
  StartElsewhere(out);
  EXPECT_TRUE(ReadHost("f/SUB/94A.DAT") == OldRoster()) << out;
  EXPECT_EQ(LeftAnywhere(), Names{}) << out;
}

TEST_F(InPlaceKills, ADamagedJournalIsKeptAndSaid) {
  PrepareSub();
  char journal[64];
  std::snprintf(journal, sizeof journal, "f/SUB/.nameconv-%llx.jnl",
                static_cast<unsigned long long>(StatHost("f/SUB/94A.DAT").st_ino));
  WriteHost(journal, std::string("NCJRNL2\n", 8) + std::string(100, 'x'));  // its header, then nothing whole
  std::string out;
  RunShell("cd f && " + Driver() + " check 'C:\\SUB\\94A.DAT' 2>&1", out);
  EXPECT_NE(out.find("a damaged journal"), std::string::npos) << out;
  EXPECT_EQ(JournalsIn("f/SUB"), 1u) << "it may be the only copy of the old bytes";
  EXPECT_EQ(ReadHost("f/SUB/94A.DAT"), OldRoster());
}

// The order of the system calls that make a replacement durable: the new file synced
// before it takes the old one's name, the folder synced after.
TEST_F(Kills, AReplacementIsSyncedBeforeItsRenameAndTheFolderAfter) {
  Prepare(false);
  std::string out;
  ASSERT_EQ(RunShell("cd f && strace -qq -y -o ../trace.txt -e trace=fsync,fdatasync,rename,renameat,renameat2 "
                     "env ASAN_OPTIONS=detect_leaks=0 " +
                         Driver() + " rewrite 'C:\\94A.DAT' ../new.bin",
                     out),
            0)
      << out;
  ASSERT_EQ(out, "converted\n");
  std::vector<std::string> calls = TraceLines("trace.txt");
  size_t rename = calls.size();
  std::string temp;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind("rename", 0) == 0 && calls[i].find("94A.DAT") != std::string::npos) {
      rename = i;
      size_t at = calls[i].find(".nameconv-");
      temp = calls[i].substr(at, calls[i].find('"', at) - at);
    }
  }
  ASSERT_LT(rename, calls.size()) << ReadHost("trace.txt");
  bool tempSynced = false, folderSynced = false;
  // The temporary file may have been made nameless and named later: any file of f/, the
  // folder itself aside, is it (the record is in the state folder).
  for (size_t i = 0; i < rename; ++i)
    tempSynced |= calls[i].rfind("fsync(", 0) == 0 && calls[i].find("/f/") != std::string::npos;
  for (size_t i = rename + 1; i < calls.size(); ++i)
    folderSynced |= calls[i].rfind("fsync(", 0) == 0 && calls[i].find("/f>") != std::string::npos;
  EXPECT_TRUE(tempSynced) << "fsync of " << temp << " before the rename\n" << ReadHost("trace.txt");
  EXPECT_TRUE(folderSynced) << "fsync of the folder after the rename\n" << ReadHost("trace.txt");
}

// The order of the system calls that make a rewrite in place safe to cut short: the
// journal synced before it takes its name and the folder after, the record synced before
// the first overwrite, and the file synced after its last write, before the journal goes.
TEST_F(Kills, ARewriteInPlaceSyncsEachFileBeforeTheNextStepReliesOnIt) {
  Prepare(true);
  std::string out;
  ASSERT_EQ(RunShell("cd f && strace -qq -y -o ../trace.txt -e trace=fsync,fdatasync,openat,linkat,renameat2,"
                     "unlinkat,pwrite64,ftruncate env ASAN_OPTIONS=detect_leaks=0 " +
                         Driver() + " rewrite 'C:\\94A.DAT' ../new.bin",
                     out),
            0)
      << out;
  ASSERT_EQ(out, "converted\n");
  std::vector<std::string> calls = TraceLines("trace.txt");
  auto fdOf = [](const std::string& line) {  // the first argument's descriptor
    size_t open = line.find('(');
    return line.substr(open + 1, line.find('<', open) - open - 1);
  };
  auto find = [&](size_t from, auto&& match) {
    for (size_t i = from; i < calls.size(); ++i)
      if (match(calls[i])) return i;
    return calls.size();
  };
  auto has = [](const std::string& line, const char* a, const char* b = "") {
    return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
  };
  // The journal's descriptor: the file made as ".jtmp", named from its descriptor or opened so.
  size_t made = find(0, [&](const std::string& l) { return has(l, ".jtmp\""); });
  ASSERT_LT(made, calls.size()) << ReadHost("trace.txt");
  std::string journal;
  if (calls[made].rfind("linkat(", 0) == 0) {
    size_t at = calls[made].find("/proc/self/fd/") + 14;
    journal = calls[made].substr(at, calls[made].find('"', at) - at);
  } else {
    journal = calls[made].substr(calls[made].rfind("= ") + 2);
    journal = journal.substr(0, journal.find('<'));
  }
  size_t named = find(made, [&](const std::string& l) { return has(l, "renameat2(", ".jnl\""); });
  size_t firstWrite = find(0, [&](const std::string& l) { return l.rfind("pwrite64(", 0) == 0; });
  size_t gone = find(firstWrite, [&](const std::string& l) { return has(l, "unlinkat(", ".jnl\""); });
  ASSERT_LT(gone, calls.size()) << ReadHost("trace.txt");
  std::string target = fdOf(calls[firstWrite]);
  size_t lastWrite = firstWrite;
  for (size_t i = firstWrite; i < gone; ++i)
    if ((calls[i].rfind("pwrite64(", 0) == 0 || calls[i].rfind("ftruncate(", 0) == 0) && fdOf(calls[i]) == target)
      lastWrite = i;
  auto synced = [&](size_t from, size_t to, auto&& which) {
    for (size_t i = from; i < to; ++i)
      if (calls[i].rfind("fsync(", 0) == 0 && which(calls[i])) return true;
    return false;
  };
  EXPECT_TRUE(synced(made, named, [&](const std::string& l) { return fdOf(l) == journal; }))
      << "the journal synced before its rename\n" << ReadHost("trace.txt");
  EXPECT_TRUE(synced(named, firstWrite, [&](const std::string& l) { return l.find("/f>)") != std::string::npos; }))
      << "the folder synced after the journal's rename, before the first overwrite\n" << ReadHost("trace.txt");
  EXPECT_TRUE(synced(0, firstWrite, [&](const std::string& l) { return l.find("/nameconv/pending") != std::string::npos; }))
      << "the record synced before the first overwrite\n" << ReadHost("trace.txt");
  EXPECT_TRUE(synced(lastWrite, gone, [&](const std::string& l) { return fdOf(l) == target; }))
      << "the file synced after its last write, before its journal goes\n" << ReadHost("trace.txt");
}

// Another program writes the file while a rewrite in place is held back (a delay at one
// of its system calls): its bytes are never written over. Either it waits until the
// rewrite is complete (the write lease), or the rewrite sees the change and is refused.
TEST_F(Kills, AnotherProgramsWriteDuringARewriteInPlaceIsKept) {
  const std::string fresh = NewRoster().substr(0, 3000);
  WriteHost("new.bin", fresh);
  Prepare(true);
  std::string out;
  // A sanitizer's leak check cannot run under ptrace; the rest of it can.
  const std::string driver = "env ASAN_OPTIONS=detect_leaks=0 " + Driver();
  ASSERT_EQ(RunShell("cd f && strace -qq -o ../trace.txt " + driver + " rewrite 'C:\\94A.DAT' ../new.bin", out), 0);
  std::vector<Call> calls = RewriteCalls("trace.txt");
  int lastSync = 0;
  for (const Call& c : calls) {
    if (c.Name == "pwrite64") break;
    if (c.Name == "fsync") lastSync = c.Occurrence;
  }
  ASSERT_GT(lastSync, 0) << ReadHost("trace.txt");
  const std::string theirs = "written by another program";
  std::string changed = OldRoster();
  changed.replace(0, theirs.size(), theirs);
  struct Case {
    const char* what;
    std::string delay;   // the call held back for a second
    long call;           // its number, to see when the rewrite is held there
    bool openBefore;     // the other program has the file open from before the rewrite
    std::string result;  // what the file holds at the end
    const char* said;    // what the rewrite said
    std::string write;   // how the other program writes (THEIRS: its bytes)
  } cases[] = {
      // The other program's open waits until the rewrite is complete; then it writes.
      {"it opens the file while the first overwrite waits", "pwrite64:delay_enter=1000000:when=1", SYS_pwrite64,
       false, theirs, "converted\n", "printf '%s' \"$THEIRS\" > 94A.DAT"},
      {"it had the file open and writes just before the first overwrite",
       "fsync:delay_enter=1000000:when=" + std::to_string(lastSync), SYS_fsync, true, changed, "problem 5\n",
       "printf '%s' \"$THEIRS\" >&3"},
      // A rename waits for no lease: the file it replaced (still the second name's) gets
      // its old bytes back.
      {"it renames its own file over the name while the first overwrite waits", "pwrite64:delay_enter=1000000:when=1",
       SYS_pwrite64, false, theirs, "problem 5\n", "printf '%s' \"$THEIRS\" > ../theirs.txt && mv ../theirs.txt 94A.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(true);
    std::string script = "cd f && export THEIRS='" + theirs + "' && " + (c.openBefore ? "exec 3<>94A.DAT && " : "") +
                         "{ strace -qq -o /dev/null -e inject=" + c.delay + " " + driver +
                         " rewrite 'C:\\94A.DAT' ../new.bin 3>&- > ../said.txt & } && " +
                         // Until the rewrite is held at that call (as long as ten seconds on a loaded machine);
                         // where the call cannot be seen, a fixed wait.
                         "for i in $(seq 200); do p=$(pgrep -P $!); n=$(cut -d' ' -f1 /proc/$p/syscall 2>/dev/null); "
                         "[ -n \"$p\" ] && [ -z \"$n\" ] && { sleep 0.4; break; }; [ \"$n\" = " + std::to_string(c.call) +
                         " ] && break; sleep 0.05; done; " + c.write + " && wait";
    ASSERT_EQ(RunShell(script, out), 0) << out;
    std::string said = ReadHost("said.txt");
    std::string now = ReadHost("f/94A.DAT");
    EXPECT_TRUE(now == c.result) << said << "the file holds "
                                 << (now == fresh ? "the converted bytes" : now == OldRoster() ? "the old bytes" : now);
    bool renamed = StatHost("f/94A.DAT").st_ino != StatHost("f/94B.DAT").st_ino;
    EXPECT_EQ(ReadHost("f/94B.DAT"), renamed ? OldRoster() : now) << "the second name: the file as it was";
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(Leftovers("f"), Names{});
  }
}

TEST_F(Kills, AFileLeftUnderTheSameProcessNumberDoesNotStopTheRewrite) {
  // In a container every run may get the same process number: what an earlier run of
  // that number left must not be taken for this run's own.
  Prepare(false);
  pid_t child = fork();
  if (child == 0) {
    if (chdir("f") != 0) _exit(90);
    for (int n = 1; n <= 3; ++n) {
      std::string stale = ".nameconv-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".tmp";
      int fd = open(stale.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0 || write(fd, "stale", 5) != 5) _exit(91);
      close(fd);
    }
    int out = open("../out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, 1) < 0) _exit(92);
    std::string driver = Driver();
    execl(driver.c_str(), driver.c_str(), "rewrite", "C:\\94A.DAT", "../new.bin", static_cast<char*>(nullptr));
    _exit(93);
  }
  int status;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadHost("out.txt"), "converted\n");
  EXPECT_TRUE(ReadHost("f/94A.DAT") == NewRoster());
  Names stale;
  for (int n = 1; n <= 3; ++n) stale.push_back(".nameconv-" + std::to_string(child) + "-" + std::to_string(n) + ".tmp");
  EXPECT_EQ(Leftovers("f"), stale) << "files that no record of this program's names stay untouched";
}

}  // namespace
}  // namespace folder_test

namespace folder_test {
namespace {

// A group of three files in two folders made final together (the batch's way).
class GroupKills : public Kills {
 protected:
  // Short: a few writes each, so that cutting every call short stays quick.
  static std::string Fresh() { return NewRoster().substr(0, 600); }
  void PrepareGroup() {
    WriteHost("fresh.bin", Fresh());
    std::string out;
    RunShell("rm -rf f '" + state_ + "/nameconv' && mkdir -p f/S", out);
    for (const char* name : kFiles) WriteHost(std::string("f/") + name, OldRoster());
  }
  std::string Group() {
    return "env ASAN_OPTIONS=detect_leaks=0 " + limit_ + Driver() +
           " group ../fresh.bin 'C:\\94A.DAT' 'C:\\94B.DAT' 'C:\\S\\94C.DAT'";
  }
  // So few descriptors that a group holds two files: the third one's begin commits the
  // first two, and its record is one of theirs written over.
  void LimitToTwoFilesAGroup() { limit_ = "prlimit --nofile=70 "; }
  void KillAtEveryCallOfTheGroup();
  std::string limit_;
  static constexpr const char* kFiles[] = {"94A.DAT", "94B.DAT", "S/94C.DAT"};
  static constexpr const char* kSaid[] = {"C:\\94A.DAT", "C:\\94B.DAT", "C:\\S\\94C.DAT"};
};

void GroupKills::KillAtEveryCallOfTheGroup() {
  PrepareGroup();
  std::string out;
  ASSERT_EQ(RunShell("cd f && strace -qq -o ../trace.txt " + Group(), out), 0) << out;
  ASSERT_EQ(out, "C:\\94A.DAT converted\nC:\\94B.DAT converted\nC:\\S\\94C.DAT converted\n");
  std::vector<Call> calls = RewriteCalls("trace.txt");
  ASSERT_GT(calls.size(), 30u);
  std::printf("%zu system calls in the group, each cut short twice\n", calls.size());
  for (const char* signal : {"KILL", "TERM"}) {
    int oldSeen = 0, newSeen = 0;
    for (const Call& c : calls) {
      SCOPED_TRACE(std::string("SIG") + signal + " at " + c.Line);
      PrepareGroup();
      std::string inject = c.Name + ":signal=SIG" + signal + ":when=" + std::to_string(c.Occurrence);
      int rc = RunShell("cd f && exec strace -qq -o /dev/null -e trace=" + c.Name + " -e inject=" + inject + " " + Group(),
                        out);
      EXPECT_NE(rc, 0) << "the run was cut short: " << out;
      for (size_t i = 0; i < 3; ++i) {
        std::string now = ReadHost(std::string("f/") + kFiles[i]);
        EXPECT_TRUE(now == OldRoster() || now == Fresh()) << kFiles[i] << ": never a mixture";
        if (out.find(std::string(kSaid[i]) + " converted") != std::string::npos) {
          EXPECT_EQ(now, Fresh()) << kFiles[i] << " was said converted";
        }
      }
      if (std::string(signal) == "TERM") {
        EXPECT_EQ(Leftovers("f"), Names{}) << "the signal handler leaves nothing beside the files";
        EXPECT_EQ(Leftovers("f/S"), Names{});
      }
      ASSERT_EQ(RunShell("cd f && " + Driver() + " check 'C:\\94A.DAT'", out), 0);  // the next start
      EXPECT_EQ(Leftovers("f"), Names{}) << "the next start leaves no temporary file";
      EXPECT_EQ(Leftovers("f/S"), Names{});
      EXPECT_EQ(HostNames(state_ + "/nameconv/pending"), Names{}) << "and no record";
      for (const char* name : kFiles) {
        std::string now = ReadHost(std::string("f/") + name);
        EXPECT_TRUE(now == OldRoster() || now == Fresh()) << name;
        oldSeen += now == OldRoster();
        newSeen += now == Fresh();
      }
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
  }
}

TEST_F(GroupKills, EachFileIsTheOldOrTheNewOneAtEveryCallAndTheNextStartLeavesNothing) { KillAtEveryCallOfTheGroup(); }

TEST_F(GroupKills, SoWhenTheNextGroupWritesOverTheRecordsOfTheLast) {
  LimitToTwoFilesAGroup();
  KillAtEveryCallOfTheGroup();
}

// A commit frees its records for the next files to write over: two records made for
// three files, each written over or freed in place, and only the end of the batch
// removes them.
TEST_F(GroupKills, TheRecordsOfACommittedGroupAreWrittenOverByTheNext) {
  LimitToTwoFilesAGroup();
  PrepareGroup();
  std::string out;
  ASSERT_EQ(RunShell("cd f && strace -qq -o ../trace.txt -e trace=openat,linkat,unlinkat " + Group(), out), 0) << out;
  ASSERT_EQ(out, "C:\\94A.DAT converted\nC:\\94B.DAT converted\nC:\\S\\94C.DAT converted\n");
  int made = 0, removed = 0;
  for (const std::string& line : TraceLines("trace.txt")) {
    made += line.rfind("linkat(", 0) == 0 && line.find(".rec\"") != std::string::npos;
    removed += line.rfind("unlinkat(", 0) == 0 && line.find(".rec\"") != std::string::npos;
  }
  EXPECT_EQ(made, 2) << ReadHost("trace.txt");
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(HostNames(state_ + "/nameconv/pending"), Names{});
  EXPECT_EQ(ReadHost("f/S/94C.DAT"), Fresh());
}

TEST_F(GroupKills, AFailureAtAnyCallEndsOnlyTheFilesItMeetsAndEachLineTellsItsFile) {
  PrepareGroup();
  std::string out;
  ASSERT_EQ(RunShell("cd f && strace -qq -o ../trace.txt " + Group(), out), 0) << out;
  std::vector<Call> calls = RewriteCalls("trace.txt");
  int problems = 0, converted = 0;
  for (const Call& c : calls) {
    if (c.Line.rfind("write(1,", 0) == 0) continue;  // the driver's own report
    SCOPED_TRACE("EIO at " + c.Line);
    PrepareGroup();
    std::string inject = c.Name + ":error=EIO:when=" + std::to_string(c.Occurrence);
    RunShell("cd f && exec strace -qq -o /dev/null -e trace=" + c.Name + " -e inject=" + inject + " " + Group(), out);
    std::string check;
    ASSERT_EQ(RunShell("cd f && " + Driver() + " check 'C:\\94A.DAT'", check), 0);
    EXPECT_EQ(Leftovers("f"), Names{});
    EXPECT_EQ(Leftovers("f/S"), Names{});
    for (size_t i = 0; i < 3; ++i) {
      bool said = out.find(std::string(kSaid[i]) + " converted") != std::string::npos;
      bool problem = out.find(std::string(kSaid[i]) + " problem ") != std::string::npos;
      EXPECT_NE(said, problem) << out << "one line per file";
      EXPECT_EQ(ReadHost(std::string("f/") + kFiles[i]), said ? Fresh() : OldRoster()) << kFiles[i] << "\n" << out;
      problems += problem;
      converted += said;
    }
  }
  EXPECT_GT(problems, 0);
  EXPECT_GT(converted, 0);
}

// What the group saves: no file is synced alone; one syncfs comes before every rename,
// and each folder is synced once, after all of them.
TEST_F(GroupKills, OneSyncOfTheFileSystemComesBeforeTheRenamesAndOneOfEachFolderAfter) {
  PrepareGroup();
  std::string out;
  ASSERT_EQ(RunShell("cd f && strace -qq -y -o ../trace.txt -e trace=fsync,fdatasync,syncfs,rename,renameat,renameat2 " +
                         Group(),
                     out),
            0)
      << out;
  ASSERT_EQ(out, "C:\\94A.DAT converted\nC:\\94B.DAT converted\nC:\\S\\94C.DAT converted\n");
  std::vector<std::string> kinds;
  for (const std::string& line : TraceLines("trace.txt")) {
    if (line.rfind("rename", 0) == 0 && line.find(".DAT") != std::string::npos) kinds.push_back("rename");
    else if (line.rfind("syncfs(", 0) == 0) kinds.push_back("syncfs");
    else if (line.rfind("fsync(", 0) == 0 && line.find("/f>") != std::string::npos) kinds.push_back("fsync f");
    else if (line.rfind("fsync(", 0) == 0 && line.find("/f/S>") != std::string::npos) kinds.push_back("fsync f/S");
    else if (line.rfind("fsync(", 0) == 0 || line.rfind("fdatasync(", 0) == 0) kinds.push_back(line);
  }
  // The state folder shares /tmp's file system with the files here.
  EXPECT_EQ(kinds, (Names{"syncfs", "rename", "rename", "rename", "fsync f", "fsync f/S"})) << ReadHost("trace.txt");
}

}  // namespace
}  // namespace folder_test
