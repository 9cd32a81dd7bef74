// nameconv.exe as a command under wine, with no console at all (a session of its own,
// every standard handle a file): its options, refusals and batch mode, each against
// the host program run the same way on a copy of the same folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int Code = -1;
  std::string Out, Err;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder that removes itself, read-only files too.
struct Scratch {
  std::string Path;
  Scratch() {
    char name[] = "/tmp/nameconv-wine-cli-XXXXXX";
    Path = mkdtemp(name);
  }
  ~Scratch() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Path, ec); !ec && it != fs::end(it); it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(Path, ec);
  }
  std::string At(const std::string& name) const { return Path + "/" + name; }
};

CommandRun RunProgram(std::vector<std::string> argv, const std::string& folder) {
  Scratch capture;
  std::string out = capture.At("out"), err = capture.At("err");
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  CommandRun run;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no terminal, so no console under wine
    int null = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadWhole(out);
  run.Err = ReadWhole(err);
  return run;
}

CommandRun Exe(const std::vector<std::string>& arguments, const std::string& folder = "/tmp",
               const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv{"/usr/bin/env"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.insert(argv.end(), {WINE_RUN, NAMECONV_EXE});
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, folder);
}

CommandRun Host(const std::vector<std::string>& arguments, const std::string& folder = "/tmp") {
  std::vector<std::string> argv{NAMECONV_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, folder);
}

// The host's text as Windows writes it: every line end CR LF.
std::string CrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string WhyNot() {
  if (access(NAMECONV_EXE, F_OK) != 0) return std::string("no ") + NAMECONV_EXE + " (build the windows preset first)";
  if (system("command -v wine >/dev/null 2>&1") != 0) return "wine is not installed";
  return "";
}

#define SKIP_WITHOUT_WINE()                \
  do {                                     \
    std::string why = WhyNot();            \
    if (!why.empty()) GTEST_SKIP() << why; \
  } while (0)

std::string RosterLine(const std::string& code, const std::string& name, const std::string& rest = "40 .245") {
  char line[128];
  std::snprintf(line, sizeof line, "%-10s%-18s%s\r\n", code.c_str(), name.c_str(), rest.c_str());
  return line;
}

// Two players, the end-of-roster line and notes that must come back as they were.
const std::string kEast = RosterLine("E01 0823", "Thistlecote,K") + RosterLine("E02 0439", "Marsk, A, Jr.") +
                          "     \r\nNotes, kept: Marsk, A\r\n";

struct FileState {
  std::string Bytes;
  struct stat St {};
  bool operator==(const FileState& o) const {
    return Bytes == o.Bytes && St.st_ino == o.St.st_ino && St.st_mode == o.St.st_mode &&
           St.st_mtim.tv_sec == o.St.st_mtim.tv_sec && St.st_mtim.tv_nsec == o.St.st_mtim.tv_nsec;
  }
};

// Every entry under the folder: its bytes (folders: empty) and its status.
std::map<std::string, FileState> StatesOf(const std::string& folder) {
  std::map<std::string, FileState> states;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    FileState s;
    if (e.is_regular_file()) s.Bytes = ReadWhole(e.path());
    lstat(e.path().c_str(), &s.St);
    states[fs::relative(e.path(), folder).string()] = s;
  }
  return states;
}

std::map<std::string, std::string> BytesOf(const std::string& folder) {
  std::map<std::string, std::string> bytes;
  for (const auto& [name, state] : StatesOf(folder)) bytes[name] = state.Bytes;
  return bytes;
}

// The same season in a folder for each program.
struct TwoSeasons {
  Scratch ForHost, ForExe;
  void Write(const std::string& name, const std::string& bytes) {
    WriteWhole(ForHost.At(name), bytes);
    WriteWhole(ForExe.At(name), bytes);
  }
  void ReadOnly(const std::string& name) {
    ASSERT_EQ(chmod(ForHost.At(name).c_str(), 0444), 0);
    ASSERT_EQ(chmod(ForExe.At(name).c_str(), 0444), 0);
  }
  void Link(const std::string& existing, const std::string& name) {
    ASSERT_EQ(link(ForHost.At(existing).c_str(), ForHost.At(name).c_str()), 0);
    ASSERT_EQ(link(ForExe.At(existing).c_str(), ForExe.At(name).c_str()), 0);
  }
  // Both programs with the same arguments: the same exit code, the same lines (CR LF on
  // Windows), and afterwards the same bytes in every file.
  CommandRun Both(const std::vector<std::string>& arguments) {
    CommandRun host = Host(arguments, ForHost.Path), exe = Exe(arguments, ForExe.Path);
    EXPECT_EQ(exe.Code, host.Code) << arguments[0];
    EXPECT_EQ(exe.Out, CrLf(host.Out)) << arguments[0];
    EXPECT_EQ(exe.Err, CrLf(host.Err)) << arguments[0];
    EXPECT_EQ(BytesOf(ForExe.Path), BytesOf(ForHost.Path)) << arguments[0];
    return host;
  }
};

TEST(WineCommand, HelpAndVersionAsTheHostsWithoutAConsole) {
  SKIP_WITHOUT_WINE();
  // Where Windows differs: a console, not a terminal (no TERM); Ctrl-Break; no man.
  const std::pair<std::string, std::string> differences[] = {
      {"runs in this terminal, with FOLDER\n", "runs in this console, with FOLDER\n"},
      {"or no terminal that nameconv can\n       drive (TERM unset or dumb, too small, none at all)\n"
       "       or standard output could not be written\n",
       "or no console that nameconv can\n       use (none at all, or smaller than 80 columns by 10 rows)\n"},
      {"  130  a batch stopped by Ctrl-C\n", "  130  a batch stopped by Ctrl-C or Ctrl-Break\n"},
      {"  255  the full-screen converter stopped by Ctrl-C\n",
       "  255  the full-screen converter stopped by Ctrl-C or Ctrl-Break\n"},
      {"The manual: man nameconv (in the source tree: man ./nameconv.1).\n",
       "The manual: nameconv.1 in the source tree (man ./nameconv.1 where man is).\n"},
      {"($XDG_STATE_HOME/nameconv/history: the newest 100, at most 64 MiB), so that\n",
       "(%LOCALAPPDATA%\\nameconv\\history: the newest 100, at most 64 MiB), so that\n"},
  };
  CommandRun host = Host({"--help"});
  ASSERT_EQ(host.Code, 0);
  std::string expected = host.Out;
  for (const auto& [from, to] : differences) {
    size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << "the host's help no longer says: " << from;
    expected.replace(at, from.size(), to);
  }
  for (const char* option : {"--help", "-h"}) {
    CommandRun exe = Exe({option});
    EXPECT_EQ(exe.Code, 0) << option;
    EXPECT_EQ(exe.Out, CrLf(expected)) << option;
    EXPECT_EQ(exe.Err, "") << option;
  }
  for (const char* option : {"--version", "-V"}) {
    CommandRun exe = Exe({option});
    EXPECT_EQ(exe.Code, 0) << option;
    EXPECT_EQ(exe.Out, std::string("nameconv ") + NAMECONV_VERSION + "\r\n") << option;
    EXPECT_EQ(exe.Err, "") << option;
  }
}

TEST(WineCommand, RefusalsAsTheHostsWithExitCode2) {
  SKIP_WITHOUT_WINE();
  TwoSeasons dir;
  dir.Write("file.dat", "x");
  const std::vector<std::vector<std::string>> lines = {
      {"--bogus"}, {"-nq"}, {"--help=yes"}, {"one", "two"}, {"--year"}, {"-y", "199"},
      {"--dry-run"}, {"--convert"}, {"-c", "-y94", "a"}, {"no-such-folder"},
      {"Ann\u00e9e 93"}, {"file.dat"}, {"--year=94", "file.dat"},
  };
  for (const auto& args : lines) {
    CommandRun host = dir.Both(args);
    EXPECT_EQ(host.Code, 2) << args[0];
    EXPECT_EQ(host.Out, "") << args[0];
  }
  // Word for word, for two of them: the argument as given, its letters kept.
  EXPECT_EQ(Exe({"--bogus"}).Err, "nameconv: unknown option '--bogus' (see nameconv --help)\r\n");
  EXPECT_EQ(Exe({"Ann\u00e9e 93"}, dir.ForExe.Path).Err,
            "nameconv: cannot use 'Ann\u00e9e 93' as drive C: (No such file or directory)\r\n");
  EXPECT_EQ(BytesOf(dir.ForExe.Path).size(), 1u) << "nothing else done";
  // --undo and --history with another mode, or --undo without a file.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--undo"}, {"--undo", "--convert", "file.dat"}, {"--history", "--dry-run"}}) {
    CommandRun host = dir.Both(args);
    EXPECT_EQ(host.Code, 2) << args[0];
  }
  EXPECT_EQ(BytesOf(dir.ForExe.Path).size(), 1u);
}

TEST(WineCommand, NamedFilesAreConvertedAsTheHostConvertsThemAndAReadOnlyOneIsRefused) {
  SKIP_WITHOUT_WINE();
  TwoSeasons dir;
  dir.Write("94EAST.DAT", kEast);
  dir.Write("94 long name.dat", RosterLine("L01 0303", "Dunmoor, J, Jr."));  // by its alias
  dir.Write("\u00e9quipe/94west.dat", RosterLine("W01 0101", "Crumbridge, B"));
  dir.Write("94LOCKED.DAT", RosterLine("L01 0202", "Esterholt, N"));
  dir.ReadOnly("94LOCKED.DAT");
  dir.Link("94EAST.DAT", "94TWIN.DAT");  // one file, two names
  const FileState lockedBefore = StatesOf(dir.ForExe.Path)["94LOCKED.DAT"];

  CommandRun host = dir.Both({"--convert", "94EAST.DAT", "94LOCKED.DAT", "missing.dat", "\u00e9quipe",
                       "\u00e9quipe/94west.dat", "94 long name.dat", "94TWIN.DAT"});
  EXPECT_EQ(host.Code, 1) << "not all converted";
  EXPECT_EQ(host.Out,
            "94EAST.DAT: converted, 2 name fields changed\n"
            "94LOCKED.DAT: not converted: read-only or access denied (error 5)\n"
            "missing.dat: not converted: No such file or directory\n"
            "\u00e9quipe: not converted: a folder, not a roster file\n"
            "\u00e9quipe/94west.dat: converted, 1 name field changed\n"
            "94 long name.dat: converted, 1 name field changed\n"
            "94TWIN.DAT: skipped: the same file as 94EAST.DAT, converted once only\n");
  EXPECT_EQ(ReadWhole(dir.ForExe.At("94EAST.DAT")),
            "E01 0823 KThistlecote,      40 .245\r\n"
            "E02 0439 JMarsk,  ,  r.     40 .245\r\n"
            "     \r\nNotes, kept: Marsk, A\r\n");
  EXPECT_EQ(ReadWhole(dir.ForExe.At("94TWIN.DAT")), ReadWhole(dir.ForExe.At("94EAST.DAT"))) << "still one file";
  EXPECT_TRUE(StatesOf(dir.ForExe.Path)["94LOCKED.DAT"] == lockedBefore) << "the refused file is as it was";
}

TEST(WineCommand, AYearAndItsDryRunAsTheHosts) {
  SKIP_WITHOUT_WINE();
  TwoSeasons dir;
  const std::string season = "saison \u00e9t\u00e9";  // a folder name beyond ASCII
  dir.Write(season + "/94a.dat", RosterLine("A01 0001", "Fawnley, P"));
  dir.Write(season + "/94 long name.dat", kEast + std::string(1, '\x1a'));
  dir.Write(season + "/94ODD.DAT", RosterLine("O01 0001", "Ab\x1b[2J,C"));  // a control byte in a name
  dir.Write(season + "/94PLAIN.DAT", "P01 0001 Q" + std::string(17, ' ') + "40 .245\r\n     \r\n");
  dir.Write(season + "/94LOCKED.DAT", RosterLine("L01 0202", "Esterholt, N"));
  dir.ReadOnly(season + "/94LOCKED.DAT");
  dir.Write(season + "/95c.dat", RosterLine("C01 0003", "Skelby, G"));
  dir.Write(season + "/94SUB.DAT/94deep.dat", RosterLine("D01 0005", "Vantrell, A"));  // a folder
  const auto before = StatesOf(dir.ForExe.Path);

  CommandRun dry = dir.Both({"--dry-run", "--year", "94", season});
  EXPECT_EQ(dry.Code, 1) << "the read-only one could not be converted";
  EXPECT_NE(dry.Out.find("94LONG~1.DAT (94 long name.dat):2: \" Marsk, A, Jr.    \" -> \"JMarsk,  ,  r.    \"\n"),
            std::string::npos)
      << dry.Out;
  EXPECT_NE(dry.Out.find("94ODD.DAT:1: \" Ab\\x1B[2J,C         \" -> \"CAb\\x1B[2J,          \"\n"),
            std::string::npos)
      << dry.Out;
  EXPECT_NE(dry.Out.find("94PLAIN.DAT: no name field would change (dry run: nothing written)\n"), std::string::npos)
      << dry.Out;
  auto after = StatesOf(dir.ForExe.Path);
  ASSERT_EQ(after.size(), before.size()) << "nothing created";
  for (const auto& [name, state] : before) EXPECT_TRUE(after[name] == state) << name << " was touched";

  CommandRun real = dir.Both({"-y94", season});
  EXPECT_EQ(real.Code, 1);
  EXPECT_NE(real.Out.find("94A.DAT: converted, 1 name field changed\n"), std::string::npos) << real.Out;
  EXPECT_EQ(ReadWhole(dir.ForExe.At(season + "/95c.dat")), RosterLine("C01 0003", "Skelby, G"));

  CommandRun none = dir.Both({"--year=93", season});
  EXPECT_EQ(none.Code, 1);
  EXPECT_EQ(none.Err, "nameconv: no file matches 93*.dat in '" + season + "'\n");
  EXPECT_EQ(Exe({"--year=93"}, dir.ForExe.At(season)).Err, "nameconv: no file matches 93*.dat in this folder\r\n");
}

// A read fault once the file is open ends that file's run with the run-time error report;
// the next file is converted all the same. Wine's drive Z: is the Linux root, and reading
// /proc/self/mem from its start fails with EIO.
TEST(WineCommand, AFaultInTheMiddleOfOneFileStopsOnlyThatFile) {
  SKIP_WITHOUT_WINE();
  struct stat st;
  if (stat("/proc/self/mem", &st) != 0 || !S_ISREG(st.st_mode)) GTEST_SKIP() << "no /proc/self/mem here to give a read fault";
  // nameconv.exe follows no link of another user's, and /proc/self is root's.
  if (lstat("/proc/self", &st) != 0 || st.st_uid != geteuid())
    GTEST_SKIP() << "/proc/self is not this user's link (it is root's), so nameconv.exe refuses the path before "
                    "it could meet the read fault; run as root to see the fault";
  Scratch dir;
  WriteWhole(dir.At("94A.DAT"), RosterLine("A01 0001", "Fawnley, P"));
  CommandRun exe = Exe({"--convert", "Z:\\proc\\self\\mem", "94A.DAT"}, dir.Path);
  EXPECT_EQ(exe.Code, 1);
  EXPECT_NE(exe.Out.find("Z:\\proc\\self\\mem: not converted: stopped by run-time error "), std::string::npos) << exe.Out;
  EXPECT_NE(exe.Out.find("\r\n94A.DAT: converted, 1 name field changed\r\n"), std::string::npos) << exe.Out;
  EXPECT_EQ(ReadWhole(dir.At("94A.DAT")), "A01 0001 PFawnley,          40 .245\r\n");
}

// A run for one file ended at each step of its rewrite in turn (the test hook ends it as
// a kill would, before the step; the last step is its report): the line says what the
// file is, the file is whole (old or new, a rewrite in place put back by its journal),
// and the run leaves neither temporary file nor journal.
TEST(WineCommand, ARunStoppedBeforeItsReportSaysWhetherTheFileWasRewritten) {
  SKIP_WITHOUT_WINE();
  const std::string old = RosterLine("A01 0001", "Fawnley, P") + "     \r\n";
  const std::string converted = "A01 0001 PFawnley,          40 .245\r\n     \r\n";
  const std::string stopped = ": not converted: stopped by exception 0xC000013A; ";
  const struct {
    const char* What;
    std::vector<std::string> Arguments;
    const char* Label;
    bool Linked;  // rewritten in place behind a journal
  } cases[] = {
      {"replaced", {"--convert", "94A.DAT"}, "94A.DAT", false},
      {"replaced, by year", {"-y94"}, "94A.DAT", false},
      {"in place", {"--convert", "94A.DAT"}, "94A.DAT", true},
  };
  for (const auto& c : cases) {
    bool rewrittenSeen = false, finished = false;
    unsigned asItWas = 0;
    for (unsigned step = 1; step <= 60 && !finished; ++step) {
      Scratch dir;
      WriteWhole(dir.At("94A.DAT"), old);
      if (c.Linked) {
        ASSERT_EQ(link(dir.At("94A.DAT").c_str(), dir.At("95TWIN.DAT").c_str()), 0);
      }
      CommandRun exe = Exe(c.Arguments, dir.Path, {"NAMECONV_TEST_STOP_AT_STEP=" + std::to_string(step)});
      std::string where = std::string(c.What) + ", step " + std::to_string(step);
      std::string bytes = ReadWhole(dir.At("94A.DAT"));
      if (exe.Out == std::string(c.Label) + ": converted, 1 name field changed\r\n") {
        EXPECT_EQ(bytes, converted) << where << ": past the last step, the run was not stopped";
        finished = true;
      } else if (exe.Out == c.Label + stopped + "the file is as it was\r\n") {
        EXPECT_EQ(bytes, old) << where;
        EXPECT_FALSE(rewrittenSeen) << where << ": as it was after a stop that had rewritten it";
        ++asItWas;
      } else {
        // Holding the new text, it is converted, whatever ended the run then.
        EXPECT_EQ(exe.Out, std::string(c.Label) +
                               ": converted, but the run was stopped by exception 0xC000013A before it could "
                               "count the changes\r\n")
            << where;
        EXPECT_EQ(bytes, converted) << where;
        rewrittenSeen = true;
      }
      EXPECT_EQ(exe.Code, finished || rewrittenSeen ? 0 : 1) << where;
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(dir.Path)) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      const std::vector<std::string> expected =
          c.Linked ? std::vector<std::string>{"94A.DAT", "95TWIN.DAT"} : std::vector<std::string>{"94A.DAT"};
      EXPECT_EQ(names, expected) << where;
      if (c.Linked) {
        struct stat a {}, b {};
        lstat(dir.At("94A.DAT").c_str(), &a);
        lstat(dir.At("95TWIN.DAT").c_str(), &b);
        EXPECT_EQ(a.st_ino, b.st_ino) << where << ": still one file";
      }
    }
    EXPECT_TRUE(finished) << c.What << ": no run got past the steps";
    EXPECT_TRUE(rewrittenSeen) << c.What << ": no stop after the rewrite";
    EXPECT_GE(asItWas, c.Linked ? 8u : 3u) << c.What << ": stops before the rewrite";
  }
}

// A file listed under two names (a hard link) is converted once by a year, as on the host.
TEST(WineCommand, AYearConvertsAHardLinkedRosterOnceAsTheHostDoes) {
  SKIP_WITHOUT_WINE();
  TwoSeasons dir;
  dir.Write("94LINK.DAT", RosterLine("A01 0001", "Marsk, A, Jr."));
  dir.Link("94LINK.DAT", "94LINK2.DAT");
  CommandRun r = dir.Both({"--year=94"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out,
            "94LINK.DAT: converted, 1 name field changed\n"
            "94LINK2.DAT: skipped: the same file as 94LINK.DAT, converted once only\n");
  EXPECT_EQ(ReadWhole(dir.ForExe.At("94LINK2.DAT")), "A01 0001 JMarsk,  ,  r.     40 .245\r\n");
}

// Ctrl-C typed in the console while a batch runs (wine's console in a terminal turns the
// byte 3 into the console's Ctrl-C event, as Windows' console does for the key): the run
// under way ends at once, the batch after it, with 130 and how many files it left; every
// file old or new, no temporary file left, and nothing left running.
TEST(WineCommand, CtrlCStopsABatchAfterTheFileUnderWayWithExitCode130) {
  SKIP_WITHOUT_WINE();
  const std::string old = RosterLine("A01 0001", "Fawnley, P");
  const std::string converted = "A01 0001 PFawnley,          40 .245\r\n";
  constexpr int kFiles = 120;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Scratch dir;
    for (int i = 0; i < kFiles; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "94F%03d.DAT", i);
      WriteWhole(dir.At(name), old);
    }
    int fd = -1;
    pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir.Path.c_str()) != 0) _exit(126);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(WINE_RUN, WINE_RUN, NAMECONV_EXE, "--year=94", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string out;
    bool sent = false, ended = false;
    for (int waited = 0; waited < 60000 && !ended;) {
      pollfd p{fd, POLLIN, 0};
      int ready = poll(&p, 1, 100);
      waited += 100;
      if (ready > 0) {
        char chunk[4096];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) ended = true;
        else out.append(chunk, static_cast<size_t>(n));
      }
      size_t lines = 0;
      for (size_t at = out.find("converted"); at != std::string::npos; at = out.find("converted", at + 1)) ++lines;
      if (!sent && lines >= 10) {
        ASSERT_EQ(write(fd, "\x03", 1), 1);
        sent = true;
      }
    }
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fd);
    ASSERT_TRUE(ended) << "attempt " << attempt << ": the batch did not end:\n" << out;
    EXPECT_TRUE(sent) << out;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << out;
    EXPECT_NE(out.find("nameconv: stopped by Ctrl-C: "), std::string::npos) << out;
    EXPECT_NE(out.find(" of 120 files not looked at, left as they were"), std::string::npos) << out;
    int left = 0;
    for (const auto& e : fs::directory_iterator(dir.Path)) {
      std::string bytes = ReadWhole(e.path());
      EXPECT_TRUE(bytes == old || bytes == converted) << e.path();
      left += bytes == old;
    }
    EXPECT_GT(left, 0) << "the batch went on after Ctrl-C";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), kFiles)
        << "a temporary file was left";
  }
}

}  // namespace

namespace history_under_wine {

// The Windows name of a host path under wine's drive Z:.
std::string OnZ(const std::string& path) {
  std::string z = "Z:";
  for (char c : path) z += c == '/' ? '\\' : c;
  return z;
}

// nameconv.exe with %LOCALAPPDATA% in state. Wine sets it from the prefix's registry for
// a program started from the host, so cmd sets it for the program it starts. Wine has
// no owners or DACLs of its own: a folder's owner is the prefix's user when the host's
// user owns it, and its DACL follows the mode bits (others' write bits are Everyone's
// write), so a folder the others may write to is refused under both.
CommandRun ExeWithState(const std::string& state, const std::string& arguments, const std::string& folder) {
  return RunProgram({WINE_RUN, "cmd", "/c", "set LOCALAPPDATA=" + OnZ(state) + "&& " + OnZ(NAMECONV_EXE) + " " + arguments},
                    folder);
}

std::vector<std::string> EntriesIn(const std::string& state) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(state + "/nameconv/history", ec)) names.push_back(e.path().filename());
  return names;
}

}  // namespace history_under_wine

TEST(WineHistory, ConvertedTwiceWithAgainIsUndoneTwiceByteForByteAndAnUndoAfterAnotherChangeIsRefused) {
  SKIP_WITHOUT_WINE();
  using namespace history_under_wine;
  Scratch dir, state;
  ASSERT_EQ(chmod(state.Path.c_str(), 0700), 0);
  WriteWhole(dir.At("94EAST.DAT"), kEast);
  const std::string original = ReadWhole(dir.At("94EAST.DAT"));

  CommandRun dry = ExeWithState(state.Path, "-n -c 94EAST.DAT", dir.Path);
  EXPECT_EQ(dry.Code, 0);
  EXPECT_FALSE(fs::exists(state.At("nameconv"))) << "a dry run makes no state folder";
  EXPECT_EQ(ReadWhole(dir.At("94EAST.DAT")), original);

  // An entry's part that a run stopped while writing it left behind goes with the next.
  ASSERT_EQ(mkdir(state.At("nameconv").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.At("nameconv/history").c_str(), 0700), 0);
  WriteWhole(state.At("nameconv/history/01000000000000000000-7.nch.part"), "NCHIST1\n");
  CommandRun first = ExeWithState(state.Path, "-c 94EAST.DAT", dir.Path);
  EXPECT_EQ(first.Out, "94EAST.DAT: converted, 2 name fields changed\r\n") << first.Code << " " << first.Err;
  const std::string once = ReadWhole(dir.At("94EAST.DAT"));
  ASSERT_NE(once, original);
  EXPECT_EQ(EntriesIn(state.Path).size(), 1u) << "the entry, and no part left";

  // Not twice by mistake; --again does.
  CommandRun refused = ExeWithState(state.Path, "-c 94EAST.DAT", dir.Path);
  EXPECT_EQ(refused.Code, 1);
  EXPECT_NE(refused.Out.find("94EAST.DAT: not converted: already converted on "), std::string::npos) << refused.Out;
  EXPECT_NE(refused.Out.find(" (--again converts it once more)\r\n"), std::string::npos) << refused.Out;
  EXPECT_EQ(ReadWhole(dir.At("94EAST.DAT")), once);
  CommandRun again = ExeWithState(state.Path, "-c --again 94EAST.DAT", dir.Path);
  EXPECT_EQ(again.Code, 0) << again.Out;
  const std::string twice = ReadWhole(dir.At("94EAST.DAT"));
  ASSERT_NE(twice, once);

  CommandRun listed = ExeWithState(state.Path, "--history 94EAST.DAT", dir.Path);
  EXPECT_EQ(listed.Code, 0);
  const std::string path = OnZ(dir.At("94EAST.DAT"));
  size_t newest = listed.Out.find("  " + path + "  ");
  ASSERT_NE(newest, std::string::npos) << listed.Out;
  EXPECT_NE(listed.Out.find("  can be undone\r\n"), std::string::npos) << listed.Out;
  EXPECT_NE(listed.Out.find("  2 name fields changed  can be undone after the newer ones\r\n"), std::string::npos)
      << listed.Out;

  CommandRun look = ExeWithState(state.Path, "--undo --dry-run 94EAST.DAT", dir.Path);
  EXPECT_EQ(look.Code, 0);
  EXPECT_NE(look.Out.find(": would be put back as it was before the conversion of "), std::string::npos) << look.Out;
  EXPECT_EQ(ReadWhole(dir.At("94EAST.DAT")), twice);

  CommandRun undo1 = ExeWithState(state.Path, "--undo 94EAST.DAT", dir.Path);
  EXPECT_EQ(undo1.Code, 0) << undo1.Out;
  EXPECT_EQ(ReadWhole(dir.At("94EAST.DAT")), once);
  CommandRun undo2 = ExeWithState(state.Path, "--undo 94EAST.DAT", dir.Path);
  EXPECT_EQ(undo2.Code, 0) << undo2.Out;
  EXPECT_NE(undo2.Out.find("94EAST.DAT: undone: as it was before the conversion of "), std::string::npos);
  EXPECT_EQ(ReadWhole(dir.At("94EAST.DAT")), original) << "byte for byte as before the first conversion";
  EXPECT_TRUE(EntriesIn(state.Path).empty());
  CommandRun none = ExeWithState(state.Path, "--undo 94EAST.DAT", dir.Path);
  EXPECT_EQ(none.Code, 1);
  EXPECT_EQ(none.Out, "94EAST.DAT: not undone: no conversion of it is in the history\r\n");

  // Another program's change after a conversion: the undo refuses and leaves it.
  ExeWithState(state.Path, "-c 94EAST.DAT", dir.Path);
  const std::string edited = ReadWhole(dir.At("94EAST.DAT")) + "an editor's line\r\n";
  WriteWhole(dir.At("94EAST.DAT"), edited);
  CommandRun changed = ExeWithState(state.Path, "--undo 94EAST.DAT", dir.Path);
  EXPECT_EQ(changed.Code, 1);
  EXPECT_NE(changed.Out.find("94EAST.DAT: not undone: it changed since its conversion of "), std::string::npos)
      << changed.Out;
  EXPECT_EQ(ReadWhole(dir.At("94EAST.DAT")), edited);
}

TEST(WineHistory, AHardLinkOfAConvertedFileIsRefusedAndACopyIsNot) {
  SKIP_WITHOUT_WINE();
  using namespace history_under_wine;
  Scratch dir, state;
  ASSERT_EQ(chmod(state.Path.c_str(), 0700), 0);
  WriteWhole(dir.At("94EAST.DAT"), kEast);
  ASSERT_EQ(ExeWithState(state.Path, "-c 94EAST.DAT", dir.Path).Code, 0);
  ASSERT_EQ(link(dir.At("94EAST.DAT").c_str(), dir.At("94TWIN.DAT").c_str()), 0);
  WriteWhole(dir.At("94COPY.DAT"), ReadWhole(dir.At("94EAST.DAT")));
  const std::string converted = ReadWhole(dir.At("94EAST.DAT"));
  CommandRun run = ExeWithState(state.Path, "-c 94TWIN.DAT 94COPY.DAT", dir.Path);
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Out.substr(0, run.Out.find('\n') + 1).find("94TWIN.DAT: not converted: already converted on "), 0u)
      << run.Out;
  EXPECT_NE(run.Out.find("94COPY.DAT: converted, "), std::string::npos) << "the same bytes, another file: " << run.Out;
  EXPECT_EQ(ReadWhole(dir.At("94TWIN.DAT")), converted);
}

// One run converts file after file: each entry holds its own file's bytes from before,
// and the history stays at its bound however many the run adds.
TEST(WineHistory, ABatchKeepsEachFilesOwnBytesAndTheNewestHundredEntries) {
  SKIP_WITHOUT_WINE();
  using namespace history_under_wine;
  Scratch dir, state;
  ASSERT_EQ(chmod(state.Path.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.At("nameconv").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.At("nameconv/history").c_str(), 0700), 0);
  // 98 older entries (their bytes are not an entry's: only their number counts here).
  for (int i = 0; i < 98; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "nameconv/history/%020d-1.nch", 1000 + i);
    WriteWhole(state.At(name), "NCHIST1\n");
  }
  const std::map<std::string, std::string> rosters = {
      {"94A.DAT", kEast},
      {"94B.DAT", RosterLine("B01 0101", "Crumbridge, B") + RosterLine("B02 0202", "Vantrell, A")},
      {"94C.DAT", RosterLine("C01 0303", "Dunmoor, J, Jr.") + "     \r\n\x1a"},
      {"94D.DAT", RosterLine("D01 0404", "Skelby, G") + "no line end"},
  };
  for (const auto& [name, bytes] : rosters) WriteWhole(dir.At(name), bytes);
  CommandRun run = ExeWithState(state.Path, "--year=94 .", dir.Path);
  ASSERT_EQ(run.Code, 0) << run.Out << run.Err;
  for (const auto& [name, bytes] : rosters) EXPECT_NE(ReadWhole(dir.At(name)), bytes) << name;

  std::vector<std::string> entries = EntriesIn(state.Path);
  std::sort(entries.begin(), entries.end());
  ASSERT_EQ(entries.size(), 100u) << "98 + 4, the oldest 2 gone";
  EXPECT_EQ(entries.front(), "00000000000000001002-1.nch");

  CommandRun undo = ExeWithState(state.Path, "--undo 94A.DAT 94B.DAT 94C.DAT 94D.DAT", dir.Path);
  EXPECT_EQ(undo.Code, 0) << undo.Out;
  for (const auto& [name, bytes] : rosters) EXPECT_EQ(ReadWhole(dir.At(name)), bytes) << name << " byte for byte";
}

TEST(WineHistory, WithoutAUsableStateFolderTheFileIsConvertedAndTheLineSaysItCannotBeUndone) {
  SKIP_WITHOUT_WINE();
  using namespace history_under_wine;
  Scratch dir, state;
  ASSERT_EQ(chmod(state.Path.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.At("nameconv").c_str(), 0777), 0);
  ASSERT_EQ(chmod(state.At("nameconv").c_str(), 0777), 0);  // others may write: not the user's alone
  WriteWhole(dir.At("94EAST.DAT"), kEast);
  CommandRun run = ExeWithState(state.Path, "-c 94EAST.DAT", dir.Path);
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out, "94EAST.DAT: converted, 2 name fields changed; it cannot be undone: the state folder is not used: "
                     "others may write to " + OnZ(state.At("nameconv")) + "\r\n");
  EXPECT_NE(ReadWhole(dir.At("94EAST.DAT")), kEast);
  EXPECT_FALSE(fs::exists(state.At("nameconv/history"))) << "nothing made in a folder others may write to";
}

// The state folder is looked at once in a run only when it was found usable: a refused
// one stays refused for every file after the first.
TEST(WineHistory, WithoutAUsableStateFolderEveryFileOfABatchSaysItCannotBeUndone) {
  SKIP_WITHOUT_WINE();
  using namespace history_under_wine;
  Scratch dir, state;
  ASSERT_EQ(chmod(state.Path.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.At("nameconv").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.At("nameconv/history").c_str(), 0777), 0);
  ASSERT_EQ(chmod(state.At("nameconv/history").c_str(), 0777), 0);
  WriteWhole(dir.At("94EAST.DAT"), kEast);
  WriteWhole(dir.At("94WEST.DAT"), kEast);
  CommandRun run = ExeWithState(state.Path, "--year=94 .", dir.Path);
  EXPECT_EQ(run.Code, 0);
  std::string why = "; it cannot be undone: the state folder is not used: others may write to " +
                    OnZ(state.At("nameconv/history")) + "\r\n";
  EXPECT_EQ(run.Out, "94EAST.DAT: converted, 2 name fields changed" + why + "94WEST.DAT: converted, 2 name fields changed" + why);
  EXPECT_TRUE(EntriesIn(state.Path).empty()) << "nothing kept in a folder others may write to";
}
