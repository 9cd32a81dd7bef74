// Creating an existing file anew never loses it: links, hard links, mode, owner.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/host/folder/folder_control.h"
#include "platform/host/folder/replacement.h"
#include "platform/host/folder/user_notes.h"
#include "tests/folder_contract/journal_bytes.h"
#include "platform/host/host.h"
#include "tests/host_folder/folder_fixture.h"

namespace folder_test {
namespace {

using Names = std::vector<std::string>;

// Drives the DOS-style create, write and close calls, then looks at the same files through plain
// host calls, so that the error returned and the bytes on disk are checked apart from each other.
// "C:\\94A.DAT" and the host name "94A.DAT" are one file. An inode number that changes shows a
// replacement by a rename; one that stays shows a rewrite in place.
class Rewrite : public FolderTest {};

// What the folder would tell the user at the program's end.
std::string NotesSaid() {
  testing::internal::CaptureStderr();
  folder::WriteUserNotes();
  return testing::internal::GetCapturedStderr();
}

// A journal of the file (name in folder) in the shared layout, beside it.
void PlantJournal(const std::string& folder, const std::string& file, const std::string& old,
                  const std::string& fresh, bool damaged) {
  // The file must exist in its final form by now: its device and inode go into the journal, and
  // the inode into the journal's name. A file put there afterwards by a rename would have another
  // inode and no longer fit.
  struct stat st = StatHost(folder + "/" + file);
  std::string j = folder_contract::JournalBytes(st.st_dev, st.st_ino, file, old, fresh, damaged ? 1 : 0);
  char name[64];
  // The inode is written in lower-case hex without padding, so inode 48879 gives
  // ".nameconv-beef.jnl". Even 16 hex digits need only 31 bytes with the terminator.
  std::snprintf(name, sizeof name, ".nameconv-%llx.jnl", static_cast<unsigned long long>(st.st_ino));
  WriteHost(folder + "/" + name, j);
}

TEST_F(Rewrite, EachCauseOfARefusalHasItsOwnValueAndWords) {
  // A hard-linked roster, rewritten in place, meets each cause; each refusal says its
  // own cause, not "read-only or access denied".
  using rewrite::RefusalCause;
  const std::string roster = "the roster\r\n";
  struct Case {
    const char* what;
    bool needsUser;  // root writes where the case needs the system to refuse
    // Run after the files are reset and the folder is started, so the cause first arises between
    // the start and the rewrite.
    std::function<void()> setUp;
    // The DOS error expected from the rewrite: 5 is access denied, 32 a sharing violation. Since 5
    // covers several causes, the cause and the words are compared as well.
    uint16_t error;
    RefusalCause cause;
    const char* words;
  } cases[] = {
      {"a journal kept beside it", false,
       [&] { PlantJournal("SUB", "94A.DAT", "old", "new!", false); }, 5, RefusalCause::kJournalKept,
       "a journal of an interrupted rewrite is kept beside it"},
      {"a damaged journal beside it", false,
       [&] { PlantJournal("SUB", "94A.DAT", "old", roster, true); }, 32, RefusalCause::kJournalKept,
       "a damaged journal"},
      {"another program's change after the read", false,
       [&] {
         // The read has to come first: it is what the folder later compares the file with. Without
         // it the other program's text would simply be the old content.
         uint16_t error;
         ReadDos("C:\\SUB\\94A.DAT", error);
         WriteHost("SUB/94A.DAT", "saved by the game\r\n");
       },
       5, RefusalCause::kChangedByAnotherProgram, "another program changed it after it was read"},
      {"no state folder", false,
       [&] {
         // Both variables go, because the usual rule for a missing XDG_STATE_HOME is to fall back
         // to a folder under HOME.
         unsetenv("XDG_STATE_HOME");
         unsetenv("HOME");
       },
       5, RefusalCause::kNoStateFolder, "no record of that could be kept in a state folder"},
      {"a state folder that cannot be written", true,
       [&] {
         std::string out;
         // Mode 0500 still lets the folder be listed and entered, so what fails is making a record
         // in it.
         RunShell("mkdir -p '" + state_ + "/nameconv/pending' && chmod 0500 '" + state_ + "/nameconv/pending'", out);
       },
       5, RefusalCause::kNoStateFolder, "the state folder cannot be written"},
      {"a folder that cannot be written", true, [&] { chmod("SUB", 0555); }, 5, RefusalCause::kFolderNotWritable,
       "its folder cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The effective user decides here, since root passes over the missing write bits and the
    // rewrite would succeed.
    if (c.needsUser && geteuid() == 0) {
      std::printf("left out as root, who may write anyway: %s\n", c.what);
      continue;
    }
    std::string out;
    // Write permission comes back first, as an earlier case may have left the pending folder at
    // 0500, where rm could not delete. The semicolons let the rest run even when chmod fails, as
    // it does when SUB does not exist yet.
    RunShell("chmod -R u+rwx SUB '" + state_ + "' 2>/dev/null; rm -rf SUB '" + state_ + "/nameconv'; mkdir SUB", out);
    WriteHost("SUB/94A.DAT", roster);
    // The second name is what forces a rewrite in place: a rename would leave 94B.DAT with the old
    // content.
    ASSERT_EQ(link("SUB/94A.DAT", "SUB/94B.DAT"), 0);
    // Set in each round, because the case without a state folder unsets it.
    setenv("XDG_STATE_HOME", state_.c_str(), 1);
    host::StartFolder();
    // Called to throw away notes that are already waiting, so the words looked for below come from
    // this case's refusal.
    NotesSaid();
    c.setUp();
    // Taken after the setup, not from the roster: in one case another program has changed the
    // file, and its bytes are the ones that must survive.
    std::string before = ReadHost("SUB/94A.DAT");
    EXPECT_EQ(RewriteDos("C:\\SUB\\94A.DAT", "the converted roster\r\n"), c.error);
    EXPECT_EQ(ReadHost("SUB/94A.DAT"), before);
    EXPECT_EQ(folder::LastRefusal(), c.cause);
    std::string said = NotesSaid();
    EXPECT_NE(said.find(c.words), std::string::npos) << said;
    chmod("SUB", 0755);
  }
  setenv("XDG_STATE_HOME", state_.c_str(), 1);
}

TEST_F(Rewrite, TheNewContentReplacesTheOldOnlyAtCloseAndNothingIsLeftBeside) {
  WriteHost("94A.DAT", "old content");
  // A rename brings in the temporary file's inode. Both files exist at the same time, so their
  // numbers cannot be equal by reuse.
  ino_t before = StatHost("94A.DAT").st_ino;
  uint16_t h, done;
  ASSERT_EQ(machine::CreateFile("C:\\94A.DAT", 0, h), 0);
  ASSERT_EQ(machine::WriteFile(h, "new", 3, done), 0);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(ReadHost("94A.DAT"), "old content") << "the old file stays whole until the close";
  // 37h asks for read-only, hidden, system, folder and archive entries together, so a temporary
  // file that merely counted as hidden would show up here.
  EXPECT_EQ(SearchNames("*.*", 0x37), Names{"94A.DAT"}) << "the temporary file is never listed";
  ASSERT_EQ(machine::CloseFile(h), 0);
  EXPECT_EQ(ReadHost("94A.DAT"), "new");
  EXPECT_NE(StatHost("94A.DAT").st_ino, before) << "replaced by a rename";
  EXPECT_EQ(HostNames(), Names{"94A.DAT"});
}

TEST_F(Rewrite, ASymbolicLinkStaysALinkAndItsTargetIsRewritten) {
  ASSERT_EQ(mkdir("seasons", 0755), 0);
  WriteHost("seasons/94real.dat", "old");
  ASSERT_EQ(symlink("seasons/94real.dat", "94LINK.DAT"), 0);
  EXPECT_EQ(RewriteDos("C:\\94LINK.DAT", "new through the link"), 0);
  // A rename onto the link's own name would have put a plain file in its place. LstatHost looks at
  // the link itself, where StatHost would follow it.
  EXPECT_TRUE(S_ISLNK(LstatHost("94LINK.DAT").st_mode));
  char target[64] = {};
  // readlink writes no terminator; the zeroed buffer with its last byte held back supplies one.
  ASSERT_GT(readlink("94LINK.DAT", target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "seasons/94real.dat");
  EXPECT_EQ(ReadHost("seasons/94real.dat"), "new through the link");
  // Both folders are listed, since a leftover could lie beside the target or beside the link.
  EXPECT_EQ(HostNames("seasons"), Names{"94real.dat"});
  EXPECT_EQ(HostNames(), (Names{"94LINK.DAT", "seasons"}));
}

TEST_F(Rewrite, AFileWithTwoHardLinksIsRewrittenInPlaceUnderBothNames) {
  ASSERT_EQ(mkdir("other", 0755), 0);
  // The old content is longer than the new, 3000 bytes against 1000, so a rewrite in place that
  // did not cut the file would leave 2000 old bytes at the end.
  WriteHost("94A.DAT", std::string(3000, 'o'));
  ASSERT_EQ(link("94A.DAT", "other/94B.DAT"), 0);
  ino_t inode = StatHost("94A.DAT").st_ino;
  std::string fresh(1000, 'n');
  EXPECT_EQ(RewriteDos("C:\\94A.DAT", fresh), 0);
  EXPECT_EQ(ReadHost("94A.DAT"), fresh) << "cut to the new length";
  EXPECT_EQ(ReadHost("other/94B.DAT"), fresh);
  struct stat st = StatHost("94A.DAT");
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(HostNames(), (Names{"94A.DAT", "other"})) << "no journal and no temporary file left";
}

TEST_F(Rewrite, AFileRenamedOverAHardLinkedOneMeanwhileIsRefusedAndUntouched) {
  WriteHost("94A.DAT", "old, with two names");
  ASSERT_EQ(link("94A.DAT", "94B.DAT"), 0);
  uint16_t h, done;
  ASSERT_EQ(machine::CreateFile("C:\\94A.DAT", 0, h), 0);
  ASSERT_EQ(machine::WriteFile(h, "new", 3, done), 0);
  WriteHost("theirs.tmp", "another program's file");
  ASSERT_EQ(rename("theirs.tmp", "94A.DAT"), 0);  // between the create and the close
  EXPECT_EQ(machine::CloseFile(h), 5);
  EXPECT_EQ(ReadHost("94A.DAT"), "another program's file");
  // The first inode lives on under its second name. A close that still wrote to the file it had
  // found at the create would show here, even with 94A.DAT untouched.
  EXPECT_EQ(ReadHost("94B.DAT"), "old, with two names");
  EXPECT_EQ(HostNames(), (Names{"94A.DAT", "94B.DAT"}));
}

TEST_F(Rewrite, WhatAnotherProgramWritesBeforeTheCloseIsNeverWrittenOver) {
  // The game saves the roster, or an editor adds a line or saves by a rename, while it
  // is being converted: renamed over or overwritten in place, those bytes would be lost.
  struct Case {
    // Picks the way of replacing: with a second link the file is rewritten in place, otherwise by
    // a rename. Each way has to notice the change by itself.
    bool hardLinked;
    // An append keeps the inode and changes size and time, while cp followed by mv puts another
    // inode under the name. Either must make the close fail.
    const char* other;  // what the other program does
  } cases[] = {
      {false, "printf 'a line the game saved\\r\\n' >> 94A.DAT"},
      {true, "printf 'a line the game saved\\r\\n' >> 94A.DAT"},
      {false, "cp 94A.DAT saved && printf 'a line the game saved\\r\\n' >> saved && mv saved 94A.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hardLinked ? "in place: " : "by a rename: ") + c.other);
    std::string out;
    // Both names have to go: if 94B.DAT stayed, the link call of a later round would fail because
    // the name exists.
    RunShell("rm -f 94A.DAT 94B.DAT", out);
    WriteHost("94A.DAT", "the roster as it was read\r\n");
    if (c.hardLinked) {
      ASSERT_EQ(link("94A.DAT", "94B.DAT"), 0);
    }
    uint16_t h, done;
    ASSERT_EQ(machine::CreateFile("C:\\94A.DAT", 0, h), 0);
    ASSERT_EQ(machine::WriteFile(h, "converted\r\n", 11, done), 0);
    // Runs while the handle is open and the new content already written, so the close is the last
    // point at which the change can be noticed.
    ASSERT_EQ(RunShell(c.other, out), 0) << out;
    EXPECT_EQ(machine::CloseFile(h), 5);
    EXPECT_EQ(ReadHost("94A.DAT"), "the roster as it was read\r\na line the game saved\r\n");
    Names expected = c.hardLinked ? Names{"94A.DAT", "94B.DAT"} : Names{"94A.DAT"};
    EXPECT_EQ(HostNames(), expected) << "nothing left beside it";
  }
}

TEST_F(Rewrite, WhatAnotherProgramWritesBetweenTheReadAndTheCreateIsNeverWrittenOver) {
  // The converter reads the roster, closes it and creates it anew: bytes the game saves
  // in between are in no content it writes.
  for (bool hardLinked : {false, true}) {
    SCOPED_TRACE(hardLinked ? "in place" : "by a rename");
    std::string out;
    RunShell("rm -f 94A.DAT 94B.DAT", out);
    WriteHost("94A.DAT", "the roster as it was read\r\n");
    if (hardLinked) {
      ASSERT_EQ(link("94A.DAT", "94B.DAT"), 0);
    }
    uint16_t error;
    // Must go through the DOS read, as this is where the folder learns what the converter has
    // seen.
    ASSERT_EQ(ReadDos("C:\\94A.DAT", error), "the roster as it was read\r\n");
    ASSERT_EQ(RunShell("printf 'a line the game saved\\r\\n' >> 94A.DAT", out), 0) << out;
    uint16_t h;
    // Refused at the create already, not at the close as in the test above, so there is no handle
    // to close. The count of open handles below shows that the failed create kept none.
    EXPECT_EQ(machine::CreateFile("C:\\94A.DAT", 0, h), 5);
    EXPECT_EQ(ReadHost("94A.DAT"), "the roster as it was read\r\na line the game saved\r\n");
    EXPECT_EQ(host::OpenFileHandles(), 0);
  }
  // Read again, it is created anew as usual.
  uint16_t error;
  // This read makes the game's line part of what has been seen, so the same create now succeeds.
  // 94A.DAT still has its second link from the last round, so it is rewritten in place.
  ReadDos("C:\\94A.DAT", error);
  EXPECT_EQ(RewriteDos("C:\\94A.DAT", "converted"), 0);
  EXPECT_EQ(ReadHost("94A.DAT"), "converted");
}

TEST_F(Rewrite, ModeAndOwnerAreKept) {
  if (getuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  WriteHost("94A.DAT", "old");
  ASSERT_EQ(chown("94A.DAT", 1234, 5678), 0);
  // The mode is set after the owner because a chown may clear the set-group-ID bit. 02640 is that
  // bit with rw- for the owner and r-- for the group; the mask 07777 below keeps it in the
  // comparison.
  ASSERT_EQ(chmod("94A.DAT", 02640), 0);
  EXPECT_EQ(RewriteDos("94A.DAT", "new"), 0);
  struct stat st = StatHost("94A.DAT");
  EXPECT_EQ(st.st_mode & 07777, 02640u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(ReadHost("94A.DAT"), "new");
}

TEST_F(Rewrite, AnOwnerThatCannotBeGivenIsKeptByRewritingInPlace) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to set up a file of another user";
  // The other user may create and rename files here, and the file itself is made writable below.
  // What remains in the way of a replacement is that this user cannot give a new file to root.
  ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
  // That user's own state folder: a rewrite in place is made only where it is recorded.
  const std::string ownerState = state_ + "/owner";
  ASSERT_EQ(chmod(state_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(ownerState.c_str(), 0700), 0);
  ASSERT_EQ(chown(ownerState.c_str(), 65534, 65534), 0);
  WriteHost("94A.DAT", "old, owned by root");
  ASSERT_EQ(chmod("94A.DAT", 0666), 0);
  ino_t inode = StatHost("94A.DAT").st_ino;
  // Root's rights cannot be taken back once given up, so a child process does the rewrite and the
  // parent keeps its own to check the result.
  pid_t child = fork();
  if (child == 0) {
    // The group goes first: after setuid the process may no longer change it. Status 90 tells a
    // failed setup from an error of the rewrite.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
    setenv("XDG_STATE_HOME", ownerState.c_str(), 1);
    // Started again after the change of user and state folder, so that the folder works with the
    // child's own.
    host::StartFolder();
    // _exit skips the exit handlers and buffered output copied from the parent. The rewrite's
    // error becomes the exit status, 0 for success.
    _exit(RewriteDos("94A.DAT", "new, still root's"));
  }
  int status;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat st = StatHost("94A.DAT");
  EXPECT_EQ(st.st_uid, 0u);
  // The same inode shows that root's file was written in place; a file newly made by the child
  // would belong to user 65534.
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(ReadHost("94A.DAT"), "new, still root's");
  EXPECT_EQ(HostNames(), Names{"94A.DAT"});
}

TEST_F(Rewrite, AReadOnlyFileIsRefusedWithItsContentUnchanged) {
  WriteHost("94RO.DAT", "season of 1994");
  // Root may open a file of mode 0400 for writing, so when the tests run as root the refusal has
  // to come from the mode bits, not from a failed open.
  ASSERT_EQ(chmod("94RO.DAT", 0400), 0);
  struct stat before = StatHost("94RO.DAT");
  uint16_t h;
  EXPECT_EQ(machine::CreateFile("94RO.DAT", 0, h), 5);
  struct stat after = StatHost("94RO.DAT");
  EXPECT_EQ(ReadHost("94RO.DAT"), "season of 1994");
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(HostNames(), Names{"94RO.DAT"});
}

TEST_F(Rewrite, ANewFileAppearsWhenClosedWithTheCreationMode) {
  // The mask is in force from before the start until after the close. A creation mode of 0666
  // without the bits of 027 gives the 0640 expected below.
  mode_t mask = umask(027);
  host::StartFolder();
  uint16_t h, done;
  ASSERT_EQ(machine::CreateFile("c:\\new.dat", 0, h), 0);
  ASSERT_EQ(machine::WriteFile(h, "fresh", 5, done), 0);
  EXPECT_TRUE(SearchNames("*.*", 0x37).empty());
  ASSERT_EQ(machine::CloseFile(h), 0);
  umask(mask);
  EXPECT_EQ(HostNames(), Names{"NEW.DAT"});
  EXPECT_EQ(ReadHost("NEW.DAT"), "fresh");
  EXPECT_EQ(StatHost("NEW.DAT").st_mode & 0777, 0640u);

  ASSERT_EQ(machine::CreateFile("LOCKED.DAT", 1, h), 0);  // attribute read-only
  ASSERT_EQ(machine::CloseFile(h), 0);
  EXPECT_EQ(StatHost("LOCKED.DAT").st_mode & 0222, 0u);
}

TEST_F(Rewrite, AnAbandonedReplacementLeavesTheOldFileAsItWas) {
  WriteHost("94A.DAT", "old");
  uint16_t h, done;
  ASSERT_EQ(machine::CreateFile("94A.DAT", 0, h), 0);
  ASSERT_EQ(machine::WriteFile(h, "half of the new", 15, done), 0);
  host::AbandonPendingReplacements();  // what every way out of the program does
  EXPECT_EQ(HostNames(), Names{"94A.DAT"});
  EXPECT_EQ(ReadHost("94A.DAT"), "old");
  host::AbandonPendingReplacements();  // harmless twice
  // The handle is still open for the caller, so its close must return an error: a 0 here would
  // claim that the new content was saved.
  EXPECT_NE(machine::CloseFile(h), 0) << "an abandoned replacement is never made final";
  EXPECT_EQ(ReadHost("94A.DAT"), "old");
  EXPECT_EQ(HostNames(), Names{"94A.DAT"});
}

TEST_F(Rewrite, FilesThatOnlyLookLikeLeftoversSurviveAStart) {
  // A name alone proves nothing: a dead process's number, or a journal's name on a file
  // that is no journal, may be the user's own.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const Names users = {".nameconv-" + std::to_string(dead) + "-1.tmp", ".nameconv-99999-1.tmp",
                       ".nameconv-beef.jnl", ".nameconv-notours.tmp"};
  for (const std::string& n : users) WriteHost(n, "a user's own file");
  WriteHost("94A.DAT", "a");
  host::StartFolder();
  // One of the four planted files shows up, under its short name. The others are left out of the
  // listing, so the host names and contents are checked below to prove that they still exist.
  EXPECT_EQ(SearchNames("*.*", 0x37), (Names{"94A.DAT", "NAMECO~1.TMP"}));
  uint16_t error;
  EXPECT_EQ(ReadDos("C:\\94A.DAT", error), "a");
  Names expected = users;
  expected.push_back("94A.DAT");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(HostNames(), expected);
  for (const std::string& n : users) EXPECT_EQ(ReadHost(n), "a user's own file") << n;
}

TEST_F(Rewrite, AFileThatAnotherRunRewritesInPlaceIsNeitherReadNorCreated) {
  // Another run holds the journal of this file: the file is a mixture until it ends.
  WriteHost("94A.DAT", "half new, half old");
  char journal[64];
  // Named after the file's own inode, as this is how a journal is matched to its file.
  std::snprintf(journal, sizeof journal, ".nameconv-%llx.jnl",
                static_cast<unsigned long long>(StatHost("94A.DAT").st_ino));
  WriteHost(journal, "held by a live run");
  int held = open(journal, O_RDONLY);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file description, so it also conflicts with a second open in
  // the same process. That lets this test play the other run without a fork.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  uint16_t error;
  EXPECT_EQ(ReadDos("C:\\94A.DAT", error), "");
  EXPECT_NE(error, 0) << "a file in the middle of a rewrite is not read";
  uint16_t h;
  EXPECT_NE(machine::CreateFile("C:\\94A.DAT", 0, h), 0);
  EXPECT_EQ(host::OpenFileHandles(), 0);
  EXPECT_EQ(HostNames(), (Names{journal, "94A.DAT"}));
  // Closing the one descriptor drops the lock. The same read then succeeds, which shows that the
  // lock was in the way and not the journal's mere presence.
  close(held);  // that run is over; what it held is no journal of this program's
  EXPECT_EQ(ReadDos("C:\\94A.DAT", error), "half new, half old");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(HostNames(), (Names{journal, "94A.DAT"})) << "a file that is no journal is not removed";
}

}  // namespace
}  // namespace folder_test

namespace folder_test {
namespace {

// A group of replacements, its reports gathered by id.
class RewriteGroup : public FolderTest {
 protected:
  // What the group tells of one queued replacement: outcome 0 with kNone when it became final,
  // otherwise a DOS error and its cause.
  struct Report {
    uint16_t Outcome;
    rewrite::RefusalCause Cause;
  };
  void SetUp() override {
    FolderTest::SetUp();
    // The callback holds this fixture's pointer, so the group has to end before the fixture goes;
    // TearDown sees to that.
    folder::BeginReplacementGroup([this](uint32_t id, uint16_t outcome, rewrite::RefusalCause cause) {
      EXPECT_EQ(reports_.count(id), 0u) << "one report per replacement";
      reports_[id] = {outcome, cause};
    });
  }
  void TearDown() override {
    // Comes before the base class's cleanup because ending a group commits what is still queued,
    // which needs the files and calls the callback. Tests may have ended the group already, so a
    // second call must do no harm.
    folder::EndReplacementGroup();
    FolderTest::TearDown();
  }
  // Rewrites the file; the id of its queued replacement, or 0 when it was done at once.
  uint32_t Convert(const std::string& name, const std::string& content) {
    // A result of 0 does not yet mean that the new content is in place: for a queued file it says
    // that the replacement is ready and waits for the commit.
    EXPECT_EQ(RewriteDos("C:\\" + name, content), 0) << name;
    return folder::TakeQueuedReplacement();
  }
  Names Records() { return HostNames(state_ + "/nameconv/pending"); }
  // Records not yet freed: a group keeps its freed ones to write them over.
  Names LiveRecords() {
    Names live;
    // A record counts as freed when its first eight bytes are "NCPEND-\n"; anything else, a
    // shorter file included, counts as live.
    for (const std::string& name : Records())
      if (ReadHost(state_ + "/nameconv/pending/" + name).substr(0, 8) != std::string("NCPEND-\n", 8)) live.push_back(name);
    return live;
  }
  // Check the size or the count before reading with []: a missing id would be inserted with
  // outcome 0, which looks like success.
  std::map<uint32_t, Report> reports_;
};

TEST_F(RewriteGroup, EachFileIsFinalOnlyOnceTheGroupIsCommittedAndIsReportedThen) {
  struct Case {
    const char* name;
    bool exists;
    bool hardLinked;  // rewritten in place: at once, as outside a group
    // Just the existing files with a single name wait for the commit. A new file and a hard-linked
    // one are final at their close and get id 0.
    bool queued;
  } cases[] = {
      {"A.DAT", true, false, true},
      {"B.DAT", true, false, true},
      {"NEW.DAT", false, false, false},
      {"L.DAT", true, true, false},
  };
  std::string out;
  ASSERT_EQ(mkdir("SUB", 0755), 0);
  WriteHost("SUB/C.DAT", "old C\r\n");
  for (const Case& c : cases) {
    if (c.exists) WriteHost(c.name, std::string("old ") + c.name + "\r\n");
    if (c.hardLinked) {
      ASSERT_EQ(link(c.name, "L2.DAT"), 0);
    }
  }
  std::map<std::string, uint32_t> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ids[c.name] = Convert(c.name, std::string("new ") + c.name + "\r\n");
    EXPECT_EQ(ids[c.name] != 0, c.queued);
    EXPECT_EQ(ReadHost(c.name), std::string(c.queued ? "old " : "new ") + c.name + "\r\n");
  }
  ids["SUB/C.DAT"] = Convert("SUB\\C.DAT", "new C\r\n");
  EXPECT_NE(ids["SUB/C.DAT"], 0u);
  EXPECT_EQ(folder::TakeQueuedReplacement(), 0u) << "taken once";
  // A.DAT, B.DAT and SUB/C.DAT: one group may hold files of several folders.
  EXPECT_EQ(folder::ReadyReplacements(), 3);
  EXPECT_TRUE(reports_.empty()) << "nothing is reported before the commit";
  EXPECT_EQ(Records().size(), 3u) << "each ready file keeps its record";

  folder::CommitReplacementGroup();
  EXPECT_EQ(reports_.size(), 3u);
  for (const auto& [name, id] : ids) {
    SCOPED_TRACE(name);
    // For a name without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    std::string base = name.substr(name.rfind('/') + 1);
    EXPECT_EQ(ReadHost(name), "new " + (name == "SUB/C.DAT" ? std::string("C") : base) + "\r\n");
    if (id == 0) continue;
    ASSERT_EQ(reports_.count(id), 1u);
    EXPECT_EQ(reports_[id].Outcome, 0);
    EXPECT_EQ(reports_[id].Cause, rewrite::RefusalCause::kNone);
  }
  EXPECT_EQ(ReadHost("L2.DAT"), "new L.DAT\r\n") << "the hard link shares the rewrite";
  EXPECT_EQ(HostNames(), (Names{"A.DAT", "B.DAT", "L.DAT", "L2.DAT", "NEW.DAT", "SUB"}));
  EXPECT_EQ(HostNames("SUB"), Names{"C.DAT"});
  EXPECT_EQ(LiveRecords(), Names{}) << "every record freed";
  folder::EndReplacementGroup();
  EXPECT_EQ(Records(), Names{}) << "and removed at the group's end";
}

TEST_F(RewriteGroup, AFileChangedBetweenItsQueueAndTheCommitIsRefusedAndKeptAsTheOtherProgramLeftIt) {
  struct Case {
    const char* other;  // what another program does to B.DAT while it waits
    // Null when the file is gone, in which case the commit makes it anew.
    const char* left;   // what B.DAT then holds
  } cases[] = {
      {"printf 'a line the game saved\\r\\n' >> B.DAT", "old B\r\na line the game saved\r\n"},
      {"printf 'saved by an editor\\r\\n' > saved && mv saved B.DAT", "saved by an editor\r\n"},
      {"rm B.DAT", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    // The group stays open after a commit and serves the next round, so old reports must go for
    // the count of three to hold.
    reports_.clear();
    std::string out;
    for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) WriteHost(name, std::string("old ") + name[0] + "\r\n");
    uint32_t a = Convert("A.DAT", "new A\r\n"), b = Convert("B.DAT", "new B\r\n"), c3 = Convert("C.DAT", "new C\r\n");
    ASSERT_EQ(RunShell(c.other, out), 0) << out;
    folder::CommitReplacementGroup();
    ASSERT_EQ(reports_.size(), 3u);
    // A and C stand on either side of B in the queue: its refusal neither stops the files after it
    // nor undoes those before.
    EXPECT_EQ(reports_[a].Outcome, 0);
    EXPECT_EQ(reports_[c3].Outcome, 0);
    EXPECT_EQ(ReadHost("A.DAT"), "new A\r\n");
    EXPECT_EQ(ReadHost("C.DAT"), "new C\r\n");
    if (c.left) {
      EXPECT_EQ(reports_[b].Outcome, 5);
      EXPECT_EQ(reports_[b].Cause, rewrite::RefusalCause::kChangedByAnotherProgram);
      EXPECT_EQ(ReadHost("B.DAT"), c.left);
      EXPECT_EQ(HostNames(), (Names{"A.DAT", "B.DAT", "C.DAT"})) << "nothing left beside them";
    } else {
      EXPECT_EQ(reports_[b].Outcome, 0) << "a file removed meanwhile is made anew, as outside a group";
    }
    EXPECT_EQ(LiveRecords(), Names{});
    // A queued file's refusal arrives through its report alone. LastRefusal speaks of the file
    // being rewritten now, which a commit of earlier files must not disturb.
    EXPECT_EQ(folder::LastRefusal(), rewrite::RefusalCause::kNone) << "the commit keeps the refusal of the file under way";
    RunShell("rm -f *.DAT", out);
  }
}

TEST_F(RewriteGroup, AFullGroupIsCommittedBeforeTheNextFileIsBegun) {
  const int files = folder::kGroupMax + 3;
  std::vector<uint32_t> ids;
  for (int i = 0; i < files; ++i) {
    std::string name = "F" + std::to_string(i) + ".DAT";
    WriteHost(name, "old\r\n");
    ids.push_back(Convert(name, "new\r\n"));
    ASSERT_NE(ids.back(), 0u);
    // The group is not committed when it becomes full but when one more file arrives: after file
    // number kGroupMax - 1, counted from 0, there are no reports, after number kGroupMax there are
    // kGroupMax of them.
    EXPECT_EQ(reports_.size(), i < folder::kGroupMax ? 0u : static_cast<size_t>(folder::kGroupMax)) << i;
  }
  EXPECT_EQ(ReadHost("F0.DAT"), "new\r\n");
  EXPECT_EQ(ReadHost("F" + std::to_string(files - 1) + ".DAT"), "old\r\n");
  // Ending the group commits the files left over from the last full one, so no separate commit is
  // needed.
  folder::EndReplacementGroup();
  EXPECT_EQ(reports_.size(), static_cast<size_t>(files));
  for (uint32_t id : ids) EXPECT_EQ(reports_[id].Outcome, 0);
  EXPECT_EQ(HostNames().size(), static_cast<size_t>(files)) << "no temporary file left";
  EXPECT_EQ(Records(), Names{}) << "nor a record, freed or not";
  // Closed: replacements are final at their close again.
  WriteHost("LAST.DAT", "old\r\n");
  EXPECT_EQ(Convert("LAST.DAT", "new\r\n"), 0u);
  EXPECT_EQ(ReadHost("LAST.DAT"), "new\r\n");
}

TEST_F(RewriteGroup, AbandoningAllUndoesTheReadyFilesAndReportsNone) {
  WriteHost("A.DAT", "old A\r\n");
  WriteHost("B.DAT", "old B\r\n");
  ASSERT_NE(Convert("A.DAT", "new A\r\n"), 0u);
  ASSERT_NE(Convert("B.DAT", "new B\r\n"), 0u);
  folder::AbandonUnqueuedReplacements();
  EXPECT_EQ(folder::ReadyReplacements(), 2) << "only replacements still being written go";
  host::AbandonPendingReplacements();
  EXPECT_EQ(folder::ReadyReplacements(), 0);
  // Nothing is queued any more, so this commit must neither report nor touch a file.
  folder::CommitReplacementGroup();
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(ReadHost("A.DAT"), "old A\r\n");
  EXPECT_EQ(ReadHost("B.DAT"), "old B\r\n");
  EXPECT_EQ(HostNames(), (Names{"A.DAT", "B.DAT"}));
  // Checked with Records, not LiveRecords: after abandoning all, even freed records are gone while
  // the group is still open.
  EXPECT_EQ(Records(), Names{});
}

}  // namespace
}  // namespace folder_test
