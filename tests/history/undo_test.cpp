// Conversions undone through the real binary: byte for byte, mode, owner and links as
// before; twice with --again and back twice; refusals that leave the file alone; the
// batch's refusal of a file it wrote; the bound; a full state disk; and a kill at every
// system call of an undo.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"

namespace {

const std::string kRoster = RosterLine("E01 0823", "Thistlecote, K") + RosterLine("E02 0439", "Marsk, A, Jr.") +
                            "     \r\nNotes, kept: Marsk, A\r\n";

// A folder with a roster and a state folder of its own.
struct Place {
  ScratchFolder Dir, State;
  std::vector<std::string> Env() const { return {"XDG_STATE_HOME=" + State.Path}; }
  ProgramRun Run(const std::vector<std::string>& args) const { return RunCommand(args, Dir.Path, Env()); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> found;
    for (const std::string& n : State.Names())
      if (n.rfind("nameconv/history/", 0) == 0) found.push_back(n);
    return found;
  }
};

struct stat StatOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

int Shell(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) output.append(chunk, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Undo, ConvertThenUndoGivesTheFileBackByteForByteWithItsModeOwnerAndLinks) {
  Place p;
  std::string roster = p.Dir.Write("94EAST.DAT", kRoster);
  ASSERT_EQ(chmod(roster.c_str(), 0640), 0);
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(roster.c_str(), 4242, 4243), 0);
  }
  // A second roster reached through the user's link, and one with a second name.
  p.Dir.Write("linked.dat", kRoster);
  ASSERT_EQ(symlink("linked.dat", (p.Dir.Path + "/94LINK.DAT").c_str()), 0);
  std::string twin = p.Dir.Write("94TWIN.DAT", kRoster);
  ASSERT_EQ(link(twin.c_str(), (p.Dir.Path + "/twin2.dat").c_str()), 0);

  ProgramRun r = p.Run({"--convert", "94EAST.DAT", "94LINK.DAT", "94TWIN.DAT"});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  ASSERT_NE(p.Dir.Read("94EAST.DAT"), kRoster);
  ASSERT_NE(p.Dir.Read("linked.dat"), kRoster);
  ASSERT_NE(p.Dir.Read("twin2.dat"), kRoster);

  r = p.Run({"--undo", "94EAST.DAT", "94LINK.DAT", "twin2.dat"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out,
            "94EAST.DAT: undone: as it was before the conversion of " + r.Out.substr(r.Out.find("of ") + 3, 16) +
                ", 2 name fields back\n" + "94LINK.DAT: undone: as it was before the conversion of " +
                r.Out.substr(r.Out.find("of ") + 3, 16) + ", 2 name fields back\n" +
                "twin2.dat: undone: as it was before the conversion of " + r.Out.substr(r.Out.find("of ") + 3, 16) +
                ", 2 name fields back\n");
  for (const char* name : {"94EAST.DAT", "linked.dat", "94TWIN.DAT", "twin2.dat"})
    EXPECT_EQ(p.Dir.Read(name), kRoster) << name;
  struct stat st = StatOf(roster);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4243u);
  }
  EXPECT_TRUE(S_ISLNK(StatOf(p.Dir.Path + "/94LINK.DAT").st_mode)) << "the link stays a link";
  EXPECT_EQ(StatOf(twin).st_ino, StatOf(p.Dir.Path + "/twin2.dat").st_ino) << "both names, one file";
  EXPECT_EQ(p.Entries().size(), 0u) << "an undone conversion leaves the history";
  if (!root) std::printf("not root: the owner's part was not checked\n");
}

TEST(Undo, TwiceConvertedWithAgainAndUndoneTwiceIsAsBeforeTheFirst) {
  Place p;
  p.Dir.Write("94EAST.DAT", kRoster);
  ASSERT_EQ(p.Run({"--convert", "94EAST.DAT"}).ExitCode, 0);
  std::string once = p.Dir.Read("94EAST.DAT");
  ProgramRun r = p.Run({"--convert", "94EAST.DAT"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Out.find("94EAST.DAT: not converted: already converted on "), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find(" (--again converts it once more)\n"), std::string::npos) << r.Out;
  EXPECT_EQ(p.Dir.Read("94EAST.DAT"), once) << "refused: untouched";
  ASSERT_EQ(p.Run({"--convert", "--again", "94EAST.DAT"}).ExitCode, 0);
  ASSERT_NE(p.Dir.Read("94EAST.DAT"), once);

  r = p.Run({"--history"});
  std::istringstream lines(r.Out);
  std::vector<std::string> shown;
  for (std::string l; std::getline(lines, l);) shown.push_back(l.substr(18));  // after the time
  std::string path = p.Dir.Path + "/94EAST.DAT";
  EXPECT_EQ(shown, (std::vector<std::string>{path + "  2 name fields changed  can be undone",
                                             path + "  2 name fields changed  can be undone after the newer ones"}))
      << r.Out;

  r = p.Run({"--undo", "--dry-run", "94EAST.DAT"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find(": would be put back as it was before the conversion of "), std::string::npos) << r.Out;
  EXPECT_EQ(p.Entries().size(), 2u) << "a dry run writes nothing";
  EXPECT_NE(p.Dir.Read("94EAST.DAT"), once);

  EXPECT_EQ(p.Run({"--undo", "94EAST.DAT"}).ExitCode, 0);
  EXPECT_EQ(p.Dir.Read("94EAST.DAT"), once);
  EXPECT_EQ(p.Run({"--undo", "94EAST.DAT"}).ExitCode, 0);
  EXPECT_EQ(p.Dir.Read("94EAST.DAT"), kRoster);
  r = p.Run({"--undo", "94EAST.DAT"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, "94EAST.DAT: not undone: no conversion of it is in the history\n");
}

TEST(Undo, AFileChangedSinceItsConversionIsNotUndoneAndStaysAsItIs) {
  Place p;
  std::string roster = p.Dir.Write("94EAST.DAT", kRoster);
  ASSERT_EQ(p.Run({"--convert", "94EAST.DAT"}).ExitCode, 0);
  std::string changed = p.Dir.Read("94EAST.DAT") + "E03 0001  Added, B         40 .245\r\n";
  p.Dir.Write("94EAST.DAT", changed);  // the game saved it since
  struct stat before = StatOf(roster);
  for (bool dry : {true, false}) {
    std::vector<std::string> args = {"--undo", "94EAST.DAT"};
    if (dry) args.push_back("--dry-run");
    ProgramRun r = p.Run(args);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Out.find(dry ? "94EAST.DAT: would not be undone: it changed since its conversion of "
                             : "94EAST.DAT: not undone: it changed since its conversion of "),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(p.Dir.Read("94EAST.DAT"), changed);
    struct stat now = StatOf(roster);
    EXPECT_EQ(now.st_ino, before.st_ino);
    EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
  EXPECT_EQ(p.Entries().size(), 1u) << "the entry stays";
  ProgramRun r = p.Run({"--history", "94EAST.DAT"});
  EXPECT_NE(r.Out.find("cannot be undone: the file changed since\n"), std::string::npos) << r.Out;
}

// The same file is the same file system and file number, with the same modification time,
// holding exactly the bytes the conversion wrote: a second name of it is refused, a copy is not.
TEST(Undo, TheBatchRefusesAConvertedFileUnderAnyNameButNotACopy) {
  Place p;
  p.Dir.Write("94EAST.DAT", kRoster);
  ASSERT_EQ(p.Run({"--convert", "94EAST.DAT"}).ExitCode, 0);
  std::string converted = p.Dir.Read("94EAST.DAT");
  ASSERT_EQ(link((p.Dir.Path + "/94EAST.DAT").c_str(), (p.Dir.Path + "/94OTHER.DAT").c_str()), 0);
  // A copy that keeps even the modification time is another file all the same.
  std::string out;
  ASSERT_EQ(Shell("cp -p '" + p.Dir.Path + "/94EAST.DAT' '" + p.Dir.Path + "/94COPY.DAT'", out), 0) << out;
  for (bool dry : {true, false}) {
    std::vector<std::string> args = {"--convert", "94OTHER.DAT", "94COPY.DAT"};
    if (dry) args.push_back("-n");
    ProgramRun r = p.Run(args);
    EXPECT_EQ(r.ExitCode, 1);
    std::string first = r.Out.substr(0, r.Out.find('\n') + 1);
    EXPECT_EQ(first.rfind(dry ? "94OTHER.DAT: would not be converted: already converted on "
                              : "94OTHER.DAT: not converted: already converted on ",
                          0),
              0u)
        << r.Out;
    EXPECT_NE(r.Out.find(dry ? "94COPY.DAT: would be converted, 2 name fields changing" : "94COPY.DAT: converted, 2 name fields changed"),
              std::string::npos)
        << r.Out;
  }
  EXPECT_EQ(p.Dir.Read("94OTHER.DAT"), converted);
  // A file with two names is rewritten in place: the entry names it as that left it.
  std::string twin = p.Dir.Write("94TWIN.DAT", kRoster);
  ASSERT_EQ(link(twin.c_str(), (p.Dir.Path + "/94TWIN2.DAT").c_str()), 0);
  ASSERT_EQ(p.Run({"--convert", "94TWIN.DAT"}).ExitCode, 0);
  ProgramRun r = p.Run({"--convert", "94TWIN2.DAT"});
  EXPECT_EQ(r.Out.rfind("94TWIN2.DAT: not converted: already converted on ", 0), 0u) << r.Out;
  // --year as well, and --again converts it.
  r = p.Run({"--year=94", "--dry-run"});
  EXPECT_NE(r.Out.find("94EAST.DAT: would not be converted: already converted on "), std::string::npos) << r.Out;
  r = p.Run({"--convert", "--again", "94OTHER.DAT"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  EXPECT_NE(p.Dir.Read("94EAST.DAT"), converted);
}

TEST(Undo, OneHundredFiftyConversionsKeepTheNewestHundred) {
  Place p;
  std::vector<std::string> args = {"--convert"};
  for (int i = 0; i < 150; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "94F%03d.DAT", i);
    p.Dir.Write(name, kRoster);
    args.push_back(name);
  }
  ProgramRun r = p.Run(args);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(p.Entries().size(), 100u);
  r = p.Run({"--history"});
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 100);
  EXPECT_NE(r.Out.find("/94F149.DAT  2 name fields changed  can be undone\n"), std::string::npos) << "the newest";
  EXPECT_NE(r.Out.find("/94F050.DAT  "), std::string::npos) << "the hundredth newest";
  EXPECT_EQ(r.Out.find("/94F049.DAT  "), std::string::npos) << "the oldest went first";
  EXPECT_EQ(p.Run({"--undo", "94F049.DAT"}).Out, "94F049.DAT: not undone: no conversion of it is in the history\n");
  EXPECT_EQ(p.Run({"--undo", "94F050.DAT"}).ExitCode, 0);
  EXPECT_EQ(p.Dir.Read("94F050.DAT"), kRoster);
}

// Beyond the bound, an entry takes the place of the oldest one: a smaller conversion after
// larger ones is kept whole, the oldest goes, and nothing else is left in the history.
TEST(Undo, AnEntryAfterLargerOnesAtTheBoundIsWholeAndCanBeUndone) {
  Place p;
  std::vector<std::string> args = {"--convert"};
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "94L%03d.DAT", i);
    p.Dir.Write(name, kRoster + std::string(3000, 'x') + "\r\n");
    args.push_back(name);
  }
  p.Dir.Write("94S.DAT", kRoster);
  args.push_back("94S.DAT");  // in the same run, after the hundred
  ASSERT_EQ(p.Run(args).ExitCode, 0);
  EXPECT_EQ(p.Entries().size(), 100u) << "the bound kept, and no part of an entry left";
  ProgramRun r = p.Run({"--history"});
  EXPECT_NE(r.Out.find("/94S.DAT  2 name fields changed  can be undone\n"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("/94L000.DAT  "), std::string::npos) << "the oldest went";
  EXPECT_EQ(p.Run({"--undo", "94S.DAT"}).ExitCode, 0);
  EXPECT_EQ(p.Dir.Read("94S.DAT"), kRoster);
}

TEST(Undo, WithoutAUsableStateFolderTheConversionGoesOnAndSaysItCannotBeUndone) {
  ScratchFolder dir;
  dir.Write("94A.DAT", kRoster);
  ProgramRun r = RunCommand({"--convert", "94A.DAT"}, dir.Path, {"HOME", "XDG_STATE_HOME"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out,
            "94A.DAT: converted, 2 name fields changed; it cannot be undone: there is no state folder "
            "($XDG_STATE_HOME or $HOME/.local/state) to keep it in\n");
  EXPECT_NE(dir.Read("94A.DAT"), kRoster);
}

TEST(Undo, AFullStateDiskConvertsAndSaysItCannotBeUndone) {
  std::string out;
  if (Shell("unshare -Urm sh -c 'mount -t tmpfs tmpfs /mnt && umount /mnt'", out) != 0)
    GTEST_SKIP() << "no user and mount namespaces here: " << out;
  ScratchFolder dir;
  dir.Write("94A.DAT", kRoster);
  dir.Write("state/.keep", "");
  // 16 KiB of tmpfs, filled: neither a record nor an entry fits.
  std::string script = "cd '" + dir.Path +
                       "' && mount -t tmpfs -o size=16k tmpfs state && mkdir -p state/nameconv/history && "
                       "(dd if=/dev/zero of=state/fill bs=1k 2>/dev/null || true) && "
                       "XDG_STATE_HOME=\"$PWD/state\" " NAMECONV_BINARY " --convert 94A.DAT; echo rc=$?";
  dir.Write("full.sh", script);
  ASSERT_EQ(Shell("unshare -Urm sh -e '" + dir.Path + "/full.sh'", out), 0) << out;
  EXPECT_EQ(out,
            "94A.DAT: converted, 2 name fields changed; it cannot be undone: the state folder's disk is full\n"
            "rc=0\n");
  EXPECT_NE(dir.Read("94A.DAT"), kRoster);
}

// Each system call of an undo, in turn, ends it with SIGKILL: the file is as converted or
// as before, never a mixture, and the next start finishes the job with the same entry.
TEST(Undo, AKillAtEverySystemCallOfAnUndoLeavesTheFileOldOrNewAndTheEntryUsable) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/strace to stop a run";
  Place p;
  std::string env = "ASAN_OPTIONS=detect_leaks=0 XDG_STATE_HOME='" + p.State.Path + "' ";
  std::string in = "cd '" + p.Dir.Path + "' && ";
  auto prepare = [&]() -> std::string {
    std::string o;
    Shell("rm -rf '" + p.State.Path + "/nameconv'", o);
    p.Dir.Write("94EAST.DAT", kRoster);
    EXPECT_EQ(p.Run({"--convert", "94EAST.DAT"}).ExitCode, 0);
    return p.Dir.Read("94EAST.DAT");
  };
  std::string converted = prepare();
  std::string out;
  ASSERT_EQ(Shell(in + env + "strace -qq -o ../undo-trace.txt " NAMECONV_BINARY " --undo 94EAST.DAT", out), 0) << out;
  ASSERT_EQ(p.Dir.Read("94EAST.DAT"), kRoster);
  std::string trace = ReadWhole(p.Dir.Path + "/../undo-trace.txt");
  std::remove((p.Dir.Path + "/../undo-trace.txt").c_str());
  std::vector<std::pair<std::string, int>> calls;
  std::map<std::string, int> seen;
  std::istringstream lines(trace);
  for (std::string l; std::getline(lines, l);) {
    size_t paren = l.find('(');
    if (paren == std::string::npos || paren == 0 || l[0] == '+' || l[0] == '-') continue;
    std::string name = l.substr(0, paren);
    if (name == "exit_group" || name == "execve") continue;
    calls.push_back({name, ++seen[name]});
  }
  ASSERT_GT(calls.size(), 20u);
  std::printf("%zu system calls in an undo, each ended by SIGKILL\n", calls.size());
  int oldSeen = 0, newSeen = 0;
  for (const auto& c : calls) {
    SCOPED_TRACE(c.first + " #" + std::to_string(c.second));
    prepare();
    std::string inject = c.first + ":signal=KILL:when=" + std::to_string(c.second);
    Shell(in + "exec env " + env + "strace -qq -o /dev/null -e trace=" + c.first + " -e inject=" + inject +
              " " NAMECONV_BINARY " --undo 94EAST.DAT",
          out);
    std::string now = p.Dir.Read("94EAST.DAT");
    ASSERT_TRUE(now == kRoster || now == converted) << "never a mixture";
    // The next start: the file back as before the conversion, the history with no entry left.
    ProgramRun r = p.Run({"--undo", "94EAST.DAT"});
    if (now == converted) {
      ++newSeen;
      EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    } else {
      ++oldSeen;
      EXPECT_EQ(r.Out, "94EAST.DAT: not undone: no conversion of it is in the history\n");
    }
    EXPECT_EQ(p.Dir.Read("94EAST.DAT"), kRoster);
    EXPECT_EQ(p.Entries(), std::vector<std::string>{});
    std::vector<std::string> names = p.Dir.Names();
    EXPECT_EQ(names, std::vector<std::string>{"94EAST.DAT"}) << "nothing left beside the file";
  }
  EXPECT_GT(oldSeen, 0) << "some kills came after the old bytes were back";
  EXPECT_GT(newSeen, 0) << "some came before";
}

}  // namespace

namespace {

// The entry is durable under its name, and its folder synced, before the converted file
// takes the old one's place: a crash can lose an entry's use, never the bytes from before.
TEST(Undo, TheEntryIsWrittenAndSyncedBeforeTheFileIsReplaced) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/strace to watch a run";
  Place p;
  p.Dir.Write("94A.DAT", kRoster);
  std::string out, trace = p.State.Path + "/../order-trace.txt";
  ASSERT_EQ(Shell("cd '" + p.Dir.Path + "' && ASAN_OPTIONS=detect_leaks=0 XDG_STATE_HOME='" + p.State.Path +
                      "' strace -f -qq -y -o '" + trace + "' -e trace=fsync,syncfs,linkat,renameat,renameat2,rename " +
                      NAMECONV_BINARY " --convert 94A.DAT",
                  out),
            0)
      << out;
  std::istringstream lines(ReadWhole(trace));
  std::remove(trace.c_str());
  int at = 0, named = -1, folderSynced = -1, replaced = -1;
  for (std::string l; std::getline(lines, l); ++at) {
    if (named < 0 && l.find("linkat(") != std::string::npos && l.find(".nch\"") != std::string::npos) named = at;
    // Its folder's own fsync, or (a batch's group) a syncfs of the whole file system.
    if (named >= 0 && folderSynced < 0 &&
        ((l.find("fsync(") != std::string::npos && l.find("/nameconv/history>") != std::string::npos) ||
         l.find("syncfs(") != std::string::npos))
      folderSynced = at;
    if (l.find("rename") != std::string::npos && l.find("\"94A.DAT\"") != std::string::npos) replaced = at;
  }
  EXPECT_GE(named, 0) << "the entry was given its name";
  EXPECT_GT(folderSynced, named) << "then its folder synced";
  EXPECT_GT(replaced, folderSynced) << "then the file replaced";
}

}  // namespace

namespace {

// The history is read only where the state folder's rules allow: an entry that another
// user could have written would choose the bytes an undo writes into the user's file.
TEST(Undo, AHistoryOthersCouldWriteIsNotReadAndTheFileStaysAsItIs) {
  bool root = geteuid() == 0;
  const struct {
    const char* What;
    const char* Spoil;  // run in the state folder
    bool NeedsRoot;
    const char* Why;
  } cases[] = {
      {"others may write it", "chmod 0777 nameconv/history", false, "others may write "},
      {"another user's", "chown 4242 nameconv/history", true, "belongs to another user"},
      {"reached through another user's link",
       "mv nameconv/history elsewhere && ln -s ../elsewhere nameconv/history && chown -h 4242 nameconv/history", true,
       "is a link of another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.NeedsRoot && !root) {
      std::printf("not root: '%s' not tried\n", c.What);
      continue;
    }
    Place p;
    p.Dir.Write("94EAST.DAT", kRoster);
    ASSERT_EQ(p.Run({"--convert", "94EAST.DAT"}).ExitCode, 0);
    std::string converted = p.Dir.Read("94EAST.DAT");
    std::string out;
    ASSERT_EQ(Shell("cd '" + p.State.Path + "' && " + c.Spoil, out), 0) << out;
    ProgramRun r = p.Run({"--undo", "94EAST.DAT"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out.rfind("94EAST.DAT: not undone: no history: ", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find(c.Why), std::string::npos) << r.Out;
    EXPECT_EQ(p.Dir.Read("94EAST.DAT"), converted);
    r = p.Run({"--history"});
    EXPECT_EQ(r.Out.rfind("nameconv: no history: ", 0), 0u) << r.Out;
    // A conversion goes on, and says that it cannot be undone.
    r = p.Run({"--convert", "--again", "94EAST.DAT"});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Out.find("; it cannot be undone: the state folder is not used: "), std::string::npos) << r.Out;
  }
  // In the user's own history, an entry of another user's is no entry.
  if (!root) return;
  Place p;
  p.Dir.Write("94EAST.DAT", kRoster);
  ASSERT_EQ(p.Run({"--convert", "94EAST.DAT"}).ExitCode, 0);
  std::string out;
  ASSERT_EQ(Shell("chown 4242 '" + p.State.Path + "'/nameconv/history/*.nch", out), 0) << out;
  EXPECT_EQ(p.Run({"--undo", "94EAST.DAT"}).Out, "94EAST.DAT: not undone: no conversion of it is in the history\n");
  EXPECT_NE(p.Dir.Read("94EAST.DAT"), kRoster);
}

}  // namespace
