// nameconv.exe under wine among symbolic links made on the host: a link out of drive C:
// is never written through nor entered, the user's own link inside C: stays a link and
// its target is converted. (Wine gives every file the running user as its owner, so the
// check of who made a link runs in the host's two-user tests only.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string LinkTarget(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

std::string WhyNot() {
  if (access(NAMECONV_EXE, F_OK) != 0) return std::string("no ") + NAMECONV_EXE + " (build the windows preset first)";
  if (std::system("command -v wine >/dev/null 2>&1") != 0) return "wine is not installed";
  return "";
}

const std::string kRoster = "A01 0412  Quillbury, T      40 .245\r\nA02 0519  Marsk,D           40 .245\r\n";
const std::string kConverted = "A01 0412 TQuillbury,        40 .245\r\nA02 0519 DMarsk,            40 .245\r\n";

// A season folder (drive C:) and, beside it, a folder outside C: with a roster of its own.
struct Season {
  std::string Dir, Path, Outside;
  Season() {
    char name[] = "/tmp/nameconv-wine-links-XXXXXX";
    Dir = mkdtemp(name);
    Path = Dir + "/season";
    Outside = Dir + "/outside";
    mkdir(Path.c_str(), 0755);
    mkdir(Outside.c_str(), 0755);
    mkdir((Path + "/SEASON").c_str(), 0755);
    WriteWhole(Outside + "/94X.DAT", kRoster);
    WriteWhole(Path + "/SEASON/94INNER.DAT", kRoster);
    WriteWhole(Path + "/94PLAIN.DAT", kRoster);
    EXPECT_EQ(symlink((Outside + "/94X.DAT").c_str(), (Path + "/94OUT.DAT").c_str()), 0);
    EXPECT_EQ(symlink("SEASON/94INNER.DAT", (Path + "/94MINE.DAT").c_str()), 0);
    EXPECT_EQ(symlink(Outside.c_str(), (Path + "/OUTDIR").c_str()), 0);
  }
  ~Season() { (void)!std::system(("rm -rf '" + Dir + "'").c_str()); }
};

struct ExeRun {
  int Code = -1;
  std::string Out, Err;
};

// nameconv.exe as from a script: no console, every standard handle a file.
ExeRun Exe(const std::vector<std::string>& arguments, const std::string& folder) {
  std::string out = folder + "/../out", err = folder + "/../err";
  std::vector<std::string> argv{WINE_RUN, NAMECONV_EXE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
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
  ExeRun run;
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadWhole(out);
  run.Err = ReadWhole(err);
  return run;
}

TEST(WineLinks, ALinkOutOfDriveCIsRefusedAndTheUsersOwnLinkInsideStaysALink) {
  std::string why = WhyNot();
  if (!why.empty()) GTEST_SKIP() << why;
  Season s;
  ExeRun run = Exe({"--year=94"}, s.Path);
  EXPECT_EQ(run.Code, 1) << run.Out << run.Err;
  EXPECT_TRUE(Contains(run.Out, "94MINE.DAT: converted, 2 name fields changed\r\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out,
                       "94OUT.DAT: not converted: a symbolic link to a file outside drive C:, not followed for a "
                       "rewrite (error 5)\r\n"))
      << run.Out;
  EXPECT_TRUE(Contains(run.Out, "94PLAIN.DAT: converted, 2 name fields changed\r\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Err, "94OUT.DAT was not rewritten: it is a symbolic link to a file outside drive C:"))
      << run.Err;
  EXPECT_EQ(ReadWhole(s.Outside + "/94X.DAT"), kRoster);
  EXPECT_EQ(LinkTarget(s.Path + "/94OUT.DAT"), s.Outside + "/94X.DAT");
  EXPECT_EQ(LinkTarget(s.Path + "/94MINE.DAT"), "SEASON/94INNER.DAT") << "the link stays a link";
  EXPECT_EQ(ReadWhole(s.Path + "/SEASON/94INNER.DAT"), kConverted) << "and its target is converted";
  EXPECT_EQ(ReadWhole(s.Path + "/94PLAIN.DAT"), kConverted);
}

TEST(WineLinks, ThePickerNeitherListsNorEntersAFolderLinkOutOfDriveC) {
  std::string why = WhyNot();
  if (!why.empty()) GTEST_SKIP() << why;
  Season s;
  PtySession session(25, 80);
  PtySession::Options o;
  o.Folder = s.Path;
  ASSERT_TRUE(session.Start(WINE_RUN, {NAMECONV_EXE}, o));
  auto shows = [&](const std::string& text) {
    return session.WaitUntil([&] { return Contains(session.Screen().Dump(), text); }, 15000);
  };
  ASSERT_TRUE(shows("Type the two digit year")) << session.Screen().Dump();
  session.Type("94");
  ASSERT_TRUE(shows("94PLAIN.DAT")) << session.Screen().Dump();
  session.Pump(300);  // wine's console sends a frame in pieces
  std::string listing = session.Screen().Dump();
  EXPECT_TRUE(Contains(listing, "SEASON")) << listing;
  EXPECT_FALSE(Contains(listing, "OUTDIR")) << listing;
  session.Type("\x1b");
  ASSERT_TRUE(shows("Press <ENTER> to Exit program")) << session.Screen().Dump();
  session.Type("\r");
  ASSERT_TRUE(session.WaitForExit(15000)) << "no hang";
  EXPECT_TRUE(Contains(session.Received(), "OUTDIR is a symbolic link to a folder outside drive C:"))
      << session.Screen().Dump();
  EXPECT_EQ(ReadWhole(s.Outside + "/94X.DAT"), kRoster);
}

}  // namespace

namespace {

// A named file reached through the user's own folder link. Under wine every file's owner
// is the running user, so another user's link cannot be made here (the host's two-user
// tests refuse one); what both builds do alike is keep the user's own links working.
TEST(WineLinks, ANamedFileThroughTheUsersOwnFolderLinkIsConverted) {
  std::string why = WhyNot();
  if (!why.empty()) GTEST_SKIP() << why;
  Season s;
  ASSERT_EQ(symlink("SEASON", (s.Path + "/MINEDIR").c_str()), 0);
  std::string dos = "Z:" + s.Path + "/MINEDIR/94INNER.DAT";
  for (char& c : dos)
    if (c == '/') c = '\\';
  ExeRun run = Exe({"--convert", dos}, s.Path);
  EXPECT_EQ(run.Code, 0) << run.Out << run.Err;
  EXPECT_TRUE(Contains(run.Out, "converted, 2 name fields changed\r\n")) << run.Out << run.Err;
  EXPECT_EQ(ReadWhole(s.Path + "/SEASON/94INNER.DAT"), kConverted);
  EXPECT_EQ(LinkTarget(s.Path + "/MINEDIR"), "SEASON");
}

}  // namespace
