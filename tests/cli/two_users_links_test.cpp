// Two real users share a league folder that both may write: the links of the one, or
// links out of drive C:, never make the other's run write a file that is not on drive C:.
// Each case runs the real program as the user (setpriv), in the batch mode or in a
// terminal, and checks the other file's bytes, that nothing went, and the reason shown.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/e2e/pty_session.h"

namespace {

const char* const kUserA = "nclinks-a";  // runs nameconv
const char* const kUserB = "nclinks-b";  // shares the league folder

bool OnPath(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// The user's uid, adding the user first (no home, no login) when there is none yet; -1
// when that cannot be done. Left in place: parallel runs of these tests share them.
int UserId(const char* name) {
  if (passwd* p = getpwnam(name)) return static_cast<int>(p->pw_uid);
  std::string add = std::string("useradd -M -N -s /usr/sbin/nologin ") + name + " >/dev/null 2>&1";
  (void)!std::system(add.c_str());
  passwd* p = getpwnam(name);  // another run may have added it meanwhile
  return p ? static_cast<int>(p->pw_uid) : -1;
}

// setpriv's options that make a command run as the user uid (its group the same number).
std::string AsUserOptions(int uid) {
  return "--reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) + " --clear-groups";
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string LinkTarget(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// Every name in the league and in A's home, sorted (links not followed).
std::vector<std::string> Tree(const std::string& base) {
  std::vector<std::string> names;
  if (FILE* p = popen(("cd '" + base + "' && find league home-a | sort").c_str(), "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, p)) names.push_back(line);
    pclose(p);
  }
  return names;
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

const std::string kRoster = RosterLine("A01 0412", "Quillbury, T") + RosterLine("A02 0519", "Marsk,D");
// Not a roster, but the name rule would change it all the same.
const std::string kContacts = "A01 0412  Hollin, K      555-0142\nA02 0519  Vey, M        555-0188\n";

class TwoUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: it adds two users (useradd) and runs the program as each";
    if (!OnPath("setpriv") || !OnPath("useradd") || !OnPath("timeout"))
      GTEST_SKIP() << "needs setpriv, useradd and timeout to run the program as two users";
    uidA_ = UserId(kUserA);
    uidB_ = UserId(kUserB);
    if (uidA_ < 0 || uidB_ < 0) GTEST_SKIP() << "useradd could not add the two test users";
    char pattern[] = "/tmp/nameconv-two-users-XXXXXX";  // both users must reach it, whatever TMPDIR is
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
    // A copy both users may run: the build tree may be a folder only its owner enters.
    program_ = base_ + "/nameconv";
    ASSERT_EQ(std::system(("cp " + Quote(NAMECONV_BINARY) + " " + Quote(program_)).c_str()), 0);
    ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
    // A's own files outside the league, and A's state folder.
    MakeFolder("home-a", uidA_, 0700);
    Write("home-a/contacts.csv", kContacts, uidA_, 0600);
    Write("home-a/94HOME.DAT", kRoster, uidA_, 0600);
    MakeFolder("state-a", uidA_, 0700);
    // The league: A's, and every user may write it.
    MakeFolder("league", uidA_, 0777);
    MakeFolder("league/SEASON", uidA_, 0755);
    Write("league/SEASON/94INNER.DAT", kRoster, uidA_, 0644);
    Write("league/94ALPHA.DAT", kRoster, uidA_, 0644);
  }
  void TearDown() override {
    if (!base_.empty()) (void)!std::system(("rm -rf " + Quote(base_)).c_str());
  }

  void MakeFolder(const std::string& name, int uid, mode_t mode) {
    std::string path = base_ + "/" + name;
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(chown(path.c_str(), uid, uid), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  void Write(const std::string& name, const std::string& bytes, int uid, mode_t mode) {
    std::string path = base_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_EQ(chown(path.c_str(), uid, uid), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  std::string Read(const std::string& name) const { return ReadWhole(base_ + "/" + name); }

  // A shell command run by a user, in the league folder.
  void As(int uid, const std::string& command) {
    std::string line = "cd " + Quote(base_ + "/league") + " && setpriv " + AsUserOptions(uid) + " -- /bin/sh -c " +
                       Quote(command);
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
  }

  // nameconv run by A in the league folder, as from a script; killed after 30 s.
  ProgramRun BatchAsA(const std::vector<std::string>& arguments) {
    std::string script = "shift; exec timeout 30 setpriv " + AsUserOptions(uidA_) + " -- " + Quote(program_) + " \"$@\"";
    return RunCommandUnder({"/bin/sh", "-c", script, "sh"}, arguments, base_ + "/league", Environment());
  }

  std::vector<std::string> Environment() const {
    return {"HOME=" + base_ + "/home-a", "XDG_STATE_HOME=" + base_ + "/state-a"};
  }

  std::string base_, program_;
  int uidA_ = -1, uidB_ = -1;
};

// In the batch mode: each link is refused with its reason, its target and the link stay.
TEST_F(TwoUsers, ABatchRunNeverWritesThroughAnotherUsersLinkOrOutOfDriveC) {
  struct Case {
    const char* What;
    bool ByB;  // else by A
    const char* Link;
    std::string Target;  // as the link names it
    std::string TargetFile;  // relative to the base folder
    std::vector<std::string> Arguments;
    const char* Reason;
  };
  const std::string contacts = "home-a/contacts.csv";
  const std::string outside = "../home-a/contacts.csv";  // the base folder is reset per case
  std::vector<Case> cases = {
      {"B's link to A's file outside drive C:", true, "94ZZZ.DAT", outside, contacts, {"--year=94"},
       "a symbolic link made by another user (uid "},
      {"B's link to A's roster inside drive C:", true, "94B.DAT", "SEASON/94INNER.DAT",
       "league/SEASON/94INNER.DAT", {"--year=94"}, "a symbolic link made by another user (uid "},
      {"A's own link to a file outside drive C:", false, "94OUT.DAT", outside, contacts, {"--year=94"},
       "a symbolic link to a file outside drive C:"},
      {"B's link named to --convert", true, "94ZZZ.DAT", outside, contacts, {"--convert", "94ZZZ.DAT"},
       "a symbolic link made by another user (uid "},
      {"B's link in a dry run", true, "94ZZZ.DAT", outside, contacts, {"--year=94", "--dry-run"},
       "a symbolic link made by another user (uid "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TearDown();
    SetUp();
    As(c.ByB ? uidB_ : uidA_, "ln -s " + Quote(c.Target) + " " + c.Link);
    std::string before = Read(c.TargetFile);
    std::vector<std::string> tree = Tree(base_);
    ProgramRun run = BatchAsA(c.Arguments);
    EXPECT_EQ(Tree(base_), tree) << "nothing made, nothing deleted";
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    bool dry = c.Arguments.back() == "--dry-run";
    std::string line = std::string(c.Link) + (dry ? ": would not be converted: " : ": not converted: ") + c.Reason;
    EXPECT_TRUE(Contains(run.Out, line)) << run.Out;
    if (!dry) {
      EXPECT_TRUE(Contains(run.Err, std::string(c.Link) + " was not rewritten: it is " + c.Reason)) << run.Err;
    }
    EXPECT_EQ(Read(c.TargetFile), before) << "the file the link leads to is untouched";
    EXPECT_EQ(LinkTarget(base_ + "/league/" + c.Link), c.Target) << "the link stays";
    EXPECT_EQ(Read("league/SEASON/94INNER.DAT"), kRoster);
    if (c.Arguments[0] == "--year=94") {
      EXPECT_TRUE(Contains(run.Out, dry ? "94ALPHA.DAT: would be converted" : "94ALPHA.DAT: converted"))
          << "the other rosters still are: " << run.Out;
    }
  }
}

TEST_F(TwoUsers, TheUsersOwnLinkInsideDriveCStaysALinkAndItsTargetIsConverted) {
  As(uidA_, "ln -s SEASON/94INNER.DAT 94MINE.DAT");
  ProgramRun run = BatchAsA({"--year=94"});
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_TRUE(Contains(run.Out, "94MINE.DAT: converted, 2 name fields changed")) << run.Out;
  EXPECT_EQ(LinkTarget(base_ + "/league/94MINE.DAT"), "SEASON/94INNER.DAT");
  EXPECT_NE(Read("league/SEASON/94INNER.DAT"), kRoster);
  EXPECT_EQ(Read("league/SEASON/94INNER.DAT"), Read("league/94ALPHA.DAT")) << "converted as a plain roster is";
}

// In the full-screen picker, typed at in a terminal as A.
class PickerAsA {
 public:
  PickerAsA(int uid, const std::string& league, const std::string& program,
            const std::vector<std::string>& environment) {
    PtySession::Options o;
    o.Folder = league;
    o.Environment = environment;
    started_ = session_.Start("/usr/bin/setpriv",
                              {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid), "--clear-groups", "--",
                               program},
                              o);
  }
  bool Started() const { return started_; }
  bool Shows(const std::string& text) {
    return session_.WaitUntil([&] { return Contains(session_.Screen().Dump(), text); });
  }
  PtySession& Session() { return session_; }

 private:
  PtySession session_{25, 80};
  bool started_ = false;
};

TEST_F(TwoUsers, ThePickerNeitherListsNorEntersAFolderLinkOutOfDriveC) {
  As(uidB_, "ln -s ../home-a OUT");
  std::vector<std::string> tree = Tree(base_);
  PickerAsA picker(uidA_, base_ + "/league", program_, Environment());
  ASSERT_TRUE(picker.Started());
  ASSERT_TRUE(picker.Shows("Type the two digit year")) << picker.Session().Screen().Dump();
  picker.Session().Type("94");
  ASSERT_TRUE(picker.Shows("94ALPHA.DAT")) << picker.Session().Screen().Dump();
  std::string listing = picker.Session().Screen().Dump();
  EXPECT_TRUE(Contains(listing, "SEASON")) << listing;
  EXPECT_FALSE(Contains(listing, " OUT ")) << listing;
  picker.Session().Type("\x1b");
  ASSERT_TRUE(picker.Shows("Press <ENTER> to Exit program")) << picker.Session().Screen().Dump();
  picker.Session().Type("\r");
  ASSERT_TRUE(picker.Session().WaitForExit()) << "no hang";
  EXPECT_EQ(Tree(base_), tree) << "nothing made, nothing deleted";
  EXPECT_TRUE(Contains(picker.Session().Received(),
                       "OUT is a symbolic link to a folder outside drive C:; it is neither listed nor entered"))
      << picker.Session().Screen().Dump();
  EXPECT_EQ(Read("home-a/94HOME.DAT"), kRoster);
  EXPECT_EQ(LinkTarget(base_ + "/league/OUT"), "../home-a");
}

TEST_F(TwoUsers, AFileSwappedForAnotherUsersLinkAfterTheListingIsNotFollowed) {
  PickerAsA picker(uidA_, base_ + "/league", program_, Environment());
  ASSERT_TRUE(picker.Started());
  ASSERT_TRUE(picker.Shows("Type the two digit year")) << picker.Session().Screen().Dump();
  picker.Session().Type("94");
  ASSERT_TRUE(picker.Shows("94ALPHA.DAT")) << picker.Session().Screen().Dump();
  // The listing is on the screen: B puts a link to A's contacts in the roster's place.
  As(uidB_, "mv 94ALPHA.DAT 94ALPHA.OLD && ln -s ../home-a/contacts.csv 94ALPHA.DAT");
  std::vector<std::string> tree = Tree(base_);
  picker.Session().Type("\x1b[B");  // from SEASON to 94ALPHA.DAT
  picker.Session().Pump(100);
  picker.Session().Type("\r");
  ASSERT_TRUE(picker.Shows("msg: File Problem - File has NOT been converted")) << picker.Session().Screen().Dump();
  ASSERT_TRUE(picker.Shows("Press <ENTER> to Exit program"));
  picker.Session().Type("\r");
  ASSERT_TRUE(picker.Session().WaitForExit()) << "no hang";
  EXPECT_EQ(Tree(base_), tree) << "nothing made, nothing deleted";
  EXPECT_TRUE(Contains(picker.Session().Received(),
                       "94ALPHA.DAT was not rewritten: it is a symbolic link made by another user (uid " +
                           std::to_string(uidB_) + ")"))
      << picker.Session().Screen().Dump();
  EXPECT_EQ(Read("home-a/contacts.csv"), kContacts);
  EXPECT_EQ(Read("league/94ALPHA.OLD"), kRoster);
  EXPECT_EQ(LinkTarget(base_ + "/league/94ALPHA.DAT"), "../home-a/contacts.csv");
}

}  // namespace

namespace {

// A folder named on the command line, or on the way to a named file: B puts a link to A's
// own folder in the place of SEASON. Links on the way are each checked, also one that
// another link (A's own) leads to; A's own links alone keep working.
TEST_F(TwoUsers, AFolderPathThroughAnotherUsersLinkIsRefused) {
  struct Case {
    const char* What;
    bool Swap;  // B has put the link in SEASON's place
    const char* MyLink;  // A's own link to SEASON, "" none
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* Said;  // on standard output, or on standard error for a folder of drive C:
    const char* Changed;  // the file converted, "" none
  };
  const char* kOnTheWay = "a symbolic link made by another user (uid ";
  std::vector<Case> cases = {
      {"--convert through B's folder link", true, "", {"--convert", "SEASON/94HOME.DAT"}, 1,
       "SEASON/94HOME.DAT: not converted: a symbolic link made by another user (uid ", ""},
      {"--convert through A's link to B's link", true, "MINE", {"--convert", "MINE/94HOME.DAT"}, 1,
       "MINE/94HOME.DAT: not converted: a symbolic link made by another user (uid ", ""},
      {"--year in B's folder link", true, "", {"--year=94", "SEASON"}, 2, "cannot use 'SEASON' as drive C: (", ""},
      {"--year through A's link to B's link", true, "MINE", {"--year=94", "MINE/"}, 2, "cannot use 'MINE/' as drive C: (",
       ""},
      {"the full screen in B's folder link", true, "", {"SEASON"}, 2, "cannot use 'SEASON' as drive C: (", ""},
      {"--convert through A's own folder link", false, "MINE", {"--convert", "MINE/94INNER.DAT"}, 0,
       "MINE/94INNER.DAT: converted, 2 name fields changed", "league/SEASON/94INNER.DAT"},
      {"--year in A's own folder link", false, "MINE", {"--year=94", "MINE"}, 0,
       "94INNER.DAT: converted, 2 name fields changed", "league/SEASON/94INNER.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TearDown();
    SetUp();
    if (c.Swap) As(uidB_, "mv SEASON .season && ln -s ../home-a SEASON");
    if (c.MyLink[0] != '\0') As(uidA_, std::string("ln -s SEASON ") + c.MyLink);
    std::vector<std::string> tree = Tree(base_);
    ProgramRun run = BatchAsA(c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Out << run.Err;
    EXPECT_EQ(Tree(base_), tree) << "nothing made, nothing deleted";
    EXPECT_TRUE(Contains(run.Out + run.Err, c.Said)) << run.Out << run.Err;
    if (c.ExitCode != 0) {
      EXPECT_TRUE(Contains(run.Out + run.Err, kOnTheWay + std::to_string(uidB_) + ") on the way, not followed for a rewrite"))
          << run.Out << run.Err;
    }
    EXPECT_EQ(Read("home-a/94HOME.DAT"), kRoster) << "A's file outside the league is untouched";
    if (c.Changed[0] != '\0') {
      EXPECT_NE(Read(c.Changed), kRoster) << "converted through A's own link";
    }
    EXPECT_EQ(Read("league/94ALPHA.DAT"), kRoster) << "no other file of the league";
  }
}

// B's folder link inside drive C: is neither listed nor entered in the picker.
TEST_F(TwoUsers, ThePickerNeitherListsNorEntersAnotherUsersFolderLinkInsideDriveC) {
  As(uidB_, "ln -s SEASON MALIN");
  As(uidA_, "ln -s SEASON ASEASON");
  PickerAsA picker(uidA_, base_ + "/league", program_, Environment());
  ASSERT_TRUE(picker.Started());
  ASSERT_TRUE(picker.Shows("Type the two digit year")) << picker.Session().Screen().Dump();
  picker.Session().Type("94");
  ASSERT_TRUE(picker.Shows("94ALPHA.DAT")) << picker.Session().Screen().Dump();
  std::string listing = picker.Session().Screen().Dump();
  EXPECT_TRUE(Contains(listing, "ASEASON")) << "A's own folder link is listed: " << listing;
  EXPECT_FALSE(Contains(listing, "MALIN")) << listing;
  picker.Session().Type("\x1b");
  ASSERT_TRUE(picker.Shows("Press <ENTER> to Exit program")) << picker.Session().Screen().Dump();
  picker.Session().Type("\r");
  ASSERT_TRUE(picker.Session().WaitForExit()) << "no hang";
  EXPECT_TRUE(Contains(picker.Session().Received(), "MALIN is a symbolic link made by another user (uid " +
                                                        std::to_string(uidB_) + "); it is neither listed nor entered"))
      << picker.Session().Screen().Dump();
}

// The folder the picked file is in is swapped for B's link to another folder of drive C:
// with a file of the same name: the open of the folder on the way refuses it.
TEST_F(TwoUsers, AFolderSwappedForAnotherUsersLinkAfterItWasEnteredIsNotGoneThrough) {
  MakeFolder("league/OTHER", uidA_, 0755);
  Write("league/OTHER/94INNER.DAT", kRoster, uidA_, 0644);
  PickerAsA picker(uidA_, base_ + "/league", program_, Environment());
  ASSERT_TRUE(picker.Started());
  ASSERT_TRUE(picker.Shows("Type the two digit year")) << picker.Session().Screen().Dump();
  picker.Session().Type("94");
  ASSERT_TRUE(picker.Shows("94ALPHA.DAT")) << picker.Session().Screen().Dump();
  picker.Session().Type("\x1b[B");  // from OTHER to SEASON
  picker.Session().Pump(100);
  picker.Session().Type("\r");
  ASSERT_TRUE(picker.Shows("94INNER.DAT")) << picker.Session().Screen().Dump();
  As(uidB_, "mv SEASON .season && ln -s OTHER SEASON");
  std::vector<std::string> tree = Tree(base_);
  picker.Session().Type("\x1b[B");  // from .. to 94INNER.DAT
  picker.Session().Pump(100);
  picker.Session().Type("\r");
  ASSERT_TRUE(picker.Shows("msg: File Problem - File has NOT been converted")) << picker.Session().Screen().Dump();
  ASSERT_TRUE(picker.Shows("Press <ENTER> to Exit program"));
  picker.Session().Type("\r");
  ASSERT_TRUE(picker.Session().WaitForExit()) << "no hang";
  EXPECT_EQ(Tree(base_), tree) << "nothing made, nothing deleted";
  EXPECT_EQ(Read("league/OTHER/94INNER.DAT"), kRoster) << "the file B's link leads to is untouched";
  EXPECT_EQ(Read("league/.season/94INNER.DAT"), kRoster);
  EXPECT_TRUE(Contains(picker.Session().Received(), "SEASON is a symbolic link made by another user (uid " +
                                                        std::to_string(uidB_) + "); it is neither listed nor entered"))
      << picker.Session().Screen().Dump();
}

}  // namespace
