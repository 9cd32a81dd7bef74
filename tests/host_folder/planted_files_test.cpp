// Files that look like the program's own but were planted: by another user in a folder
// that others may write, or in a record of the state folder. None of them may make a
// start write or remove a file that is not the program's own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/folder/user_notes.h"
#include "platform/host/host.h"
#include "tests/host_folder/folder_fixture.h"

namespace folder_test {
namespace {

using Names = std::vector<std::string>;

std::string JournalName(const std::string& file) {
  char name[64];
  std::snprintf(name, sizeof name, ".nameconv-%llx.jnl",
                static_cast<unsigned long long>(StatHost(file).st_ino));
  return name;
}

template <typename T>
void Append(std::string& s, T value) {
  s.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A journal in the program's own layout that says the file now holds what an
// interrupted rewrite wrote (now) and that its bytes before were old.
std::string ForgedJournal(const std::string& file, const std::string& old, const std::string& now) {
  struct stat st = StatHost(file);
  std::string j("NCJRNL2\n", 8);
  Append<uint64_t>(j, st.st_dev);
  Append<uint64_t>(j, st.st_ino);
  Append<uint64_t>(j, old.size());
  Append<uint64_t>(j, now.size());
  Append<uint32_t>(j, static_cast<uint32_t>(file.size()));
  j += file + old + now;
  uint64_t sum = 14695981039346656037ull;
  for (unsigned char c : j) sum = (sum ^ c) * 1099511628211ull;
  Append<uint64_t>(j, sum);
  return j;
}

// A second real user of the machine, made when missing; 0 with why when there can be none.
uid_t OtherUser(std::string& why) {
  if (geteuid() != 0) {
    why = "needs root to make a second user and give files to it";
    return 0;
  }
  const char* name = "nameconv-other";
  std::string out;
  if (getpwnam(name) == nullptr &&
      RunShell(std::string("useradd -M -N -s /usr/sbin/nologin ") + name + " 2>&1", out) != 0) {
    why = "useradd failed: " + out;
    return 0;
  }
  struct passwd* pw = getpwnam(name);
  if (pw == nullptr || pw->pw_uid == 0) {
    why = "no second user";
    return 0;
  }
  return pw->pw_uid;
}

// What the folder half would tell the user at the program's end.
std::string NotesSaid() {
  testing::internal::CaptureStderr();
  folder::WriteUserNotes();
  return testing::internal::GetCapturedStderr();
}

// Every name below a folder with its bytes, mode, owner and times, to see that nothing changed.
std::string Snapshot(const std::string& folder) {
  std::string out;
  RunShell("cd '" + folder + "' 2>/dev/null && find . -printf '%p %y %m %U %s %T@ %C@\\n' | sort; "
           "find . -type f -exec md5sum {} + 2>/dev/null | sort",
           out);
  return out;
}

class PlantedFiles : public FolderTest {
 protected:
  // A run that ends as a kill would end it, while 94A.DAT's replacement is being
  // written: its temporary file and its record stay. The record's name.
  std::string RecordOfAnEndedRun() {
    WriteHost("94A.DAT", "the roster");
    pid_t child = fork();
    if (child == 0) {
      host::StartFolder();
      uint16_t h, done;
      if (machine::CreateFile("C:\\94A.DAT", 0, h) != 0 || machine::WriteFile(h, "new", 3, done) != 0) _exit(1);
      _exit(0);  // no close, no exit handlers
    }
    int status;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Names records = HostNames(state_ + "/nameconv/pending");
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? std::string() : records[0];
  }
  std::string Pending(const std::string& record) { return state_ + "/nameconv/pending/" + record; }
};

TEST_F(PlantedFiles, AJournalThatAnotherUserPlantedIsNeverPlayedBack) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the planted journal to another user";
  // The same forged journal twice: the user's own is played back, so the forgery is
  // well made; the one of another user (uid 65534) must change nothing.
  const std::string roster = "the user's roster, which the other user may not write\r\n";
  const std::string theirs = "the other user's bytes\r\n";
  WriteHost("94OWN.DAT", roster);
  WriteHost("94A.DAT", roster);
  WriteHost(JournalName("94OWN.DAT"), ForgedJournal("94OWN.DAT", theirs, roster));
  const std::string planted = JournalName("94A.DAT");
  const std::string forged = ForgedJournal("94A.DAT", theirs, roster);
  WriteHost(planted, forged);
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(planted.c_str(), 0666), 0);

  host::StartFolder();
  SearchNames("*.*", 0x37);  // the listing plays back what it finds
  uint16_t error;
  ReadDos("C:\\94A.DAT", error);
  EXPECT_EQ(ReadHost("94OWN.DAT"), theirs) << "the user's own journal is played back";
  EXPECT_EQ(ReadHost("94A.DAT"), roster) << "another user's journal wrote over the roster";
  EXPECT_EQ(ReadHost(planted), forged) << "another user's file is left as it is";
}

TEST_F(PlantedFiles, OnlyAJournalThatIsExactlyWhatARewriteLeftIsPlayedBack) {
  // The user's own journals, each with one thing wrong; the first is right, and shows
  // that the others would have been played back but for that one thing.
  const std::string old = "the roster before the rewrite, forty b\r\n";
  const std::string fresh = "the roster after the rewrite, fifty bytes long\r\n";
  ASSERT_EQ(mkdir("SUB", 0755), 0);
  struct Case {
    const char* what;
    std::string file;     // the roster, which the journal names
    std::string holds;    // what the roster holds when the start comes
    size_t flip;          // a byte of the journal changed there (0: none)
    bool playedBack;
  } cases[] = {
      {"a journal as the rewrite left it", "94A.DAT", fresh, 0, true},
      {"one byte of its old bytes changed", "94A.DAT", fresh, 60, false},
      {"one byte of its new bytes changed", "94A.DAT", fresh, 100, false},
      {"its file cut shorter than both lengths", "94A.DAT", fresh.substr(0, 20), 0, false},
      {"its file longer than both lengths", "94A.DAT", fresh + "more", 0, false},
      {"its file named by a path", "SUB/94A.DAT", fresh, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHost(c.file, c.holds);
    std::string journal = ForgedJournal(c.file, old, fresh);
    if (c.flip != 0) journal[c.flip] ^= 0x20;
    const std::string name = JournalName(c.file);  // beside C:'s root, where the listing finds it
    WriteHost(name, journal);
    host::StartFolder();
    SearchNames("*.*", 0x37);
    EXPECT_EQ(ReadHost(c.file), c.playedBack ? old : c.holds);
    if (!c.playedBack) {
      EXPECT_EQ(ReadHost(name), journal) << "the journal stays";
    }
    unlink(name.c_str());
  }
}

TEST_F(PlantedFiles, AFileOfAnotherUserUnderANameARecordGivesIsNotRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  // An ended run's temporary file is gone (its rename was made); another user, who may
  // write the folder, then makes a file under that name, which a process list shows.
  std::string record = RecordOfAnEndedRun();
  ASSERT_FALSE(record.empty());
  std::string temp = "." + record.substr(0, record.size() - 4);  // without ".rec"
  ASSERT_EQ(ReadHost(temp), "new");
  ASSERT_EQ(unlink(temp.c_str()), 0);
  WriteHost(temp, "the other user's own work");
  ASSERT_EQ(chown(temp.c_str(), 65534, 65534), 0);

  host::StartFolder();
  EXPECT_EQ(ReadHost(temp), "the other user's own work") << "another user's file was removed";
  EXPECT_EQ(HostNames(state_ + "/nameconv/pending"), Names{}) << "nothing of the program's is left to finish";
}

// A record's bytes: the layout the program writes, with the folder, the inodes given to
// its files and their names.
std::string RecordBytes(const std::string& folder, uint64_t tempInode, uint64_t journalInode,
                        const std::string& temp, const std::string& work, const std::string& journal) {
  struct stat st = StatHost(folder);
  std::string r("NCPEND2\n", 8);
  Append<uint64_t>(r, st.st_dev);
  Append<uint64_t>(r, st.st_ino);
  Append<uint64_t>(r, tempInode);
  Append<uint64_t>(r, journalInode);
  for (const std::string* s : {&folder, &temp, &work, &journal}) r += *s + std::string(1, '\0');
  return r;
}

TEST_F(PlantedFiles, ARecordThatNamesFilesNotTheProgramsRemovesNothing) {
  // A record whose names are each on its own not of the program's kinds, even with the
  // inode of the user's file in it (as someone who may look at the file could write):
  // the name alone keeps the record from being acted on. A path out of the folder too.
  ASSERT_EQ(mkdir("docs", 0755), 0);
  const std::string thesis = "the user's thesis";
  struct Case {
    const char* what;
    std::string temp, work, journal;
  } cases[] = {
      {"the temporary file's", "thesis.txt", ".nameconv-4242-1.jtmp", ""},
      {"the journal being written's", ".nameconv-4242-1.tmp", "thesis.txt", ""},
      {"the journal's", ".nameconv-4242-1.tmp", ".nameconv-4242-1.jtmp", "thesis.txt"},
      {"a path", "docs/thesis.txt", ".nameconv-4242-1.jtmp", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHost("thesis.txt", thesis);
    WriteHost("docs/thesis.txt", thesis);
    uint64_t inode = StatHost(c.temp == "docs/thesis.txt" ? "docs/thesis.txt" : "thesis.txt").st_ino;
    const std::string record = Pending("nameconv-4242-1.tmp.rec");
    std::string out;
    ASSERT_EQ(RunShell("mkdir -p '" + state_ + "/nameconv/pending'", out), 0);
    WriteHost(record, RecordBytes(root_, inode, inode, c.temp, c.work, c.journal));
    NotesSaid();
    host::StartFolder();
    EXPECT_EQ(ReadHost("thesis.txt"), thesis);
    EXPECT_EQ(ReadHost("docs/thesis.txt"), thesis);
    EXPECT_EQ(LstatHost(record).st_size > 0, true) << "the record stays";
    EXPECT_NE(NotesSaid().find("names files that are not nameconv's"), std::string::npos);
    unlink(record.c_str());
  }
}

TEST_F(PlantedFiles, AFreedRecordProvesNothingAndGoesWithoutTouchingWhatItOnceNamed) {
  // A batch keeps its freed records to write them over: marked free, the names and
  // inodes of its last files still in them, or a new file's half written over a longer
  // old one. Whatever the body says, such a record is only removed.
  const std::string mine = "the user's own file that only looks like a leftover";
  const std::string name = ".nameconv-4242-1.tmp";
  WriteHost(name, mine);
  uint64_t inode = StatHost(name).st_ino;
  std::string named = RecordBytes(root_, inode, inode, name, ".nameconv-4242-1.jtmp", "");
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"its last file's name and inode", named.substr(8)},
      {"a new body over a longer old one", named.substr(8) + std::string("\0/the/rest/of/an/older/path\0.nameconv-4242-9.tmp\0", 49)},
      {"nothing after the mark", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    ASSERT_EQ(RunShell("mkdir -p '" + state_ + "/nameconv/pending'", out), 0);
    WriteHost(Pending("nameconv-4242-3.tmp.rec"), std::string("NCPEND-\n", 8) + c.body);
    NotesSaid();
    host::StartFolder();
    EXPECT_EQ(ReadHost(name), mine);
    EXPECT_EQ(NotesSaid(), "") << "nothing kept to tell";
    EXPECT_EQ(HostNames(state_ + "/nameconv/pending"), Names{}) << "the freed record goes";
  }
}

TEST_F(PlantedFiles, AFileUnderANameOfTheRecordThatIsNotTheFileItMadeIsKeptAndNamed) {
  // The user's own file under a name like a temporary file's, and a record that names it:
  // written by hand, left by an older version without inodes, or naming another inode.
  const std::string mine = "the user's own file that only looks like a leftover";
  const std::string name = ".nameconv-4242-1.tmp";
  struct Case {
    const char* what;
    bool firstLayout;
    uint64_t inode;
  } cases[] = {
      {"no inode", false, 0},
      {"another inode", false, 1},
      {"a record of the first layout", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHost(name, mine);
    std::string bytes = RecordBytes(root_, c.inode, 0, name, ".nameconv-4242-1.jtmp", "");
    if (c.firstLayout) bytes = std::string("NCPEND1\n", 8) + bytes.substr(8, 16) + bytes.substr(40);
    std::string out;
    ASSERT_EQ(RunShell("mkdir -p '" + state_ + "/nameconv/pending'", out), 0);
    WriteHost(Pending("nameconv-4242-1.tmp.rec"), bytes);
    NotesSaid();
    host::StartFolder();
    EXPECT_EQ(ReadHost(name), mine);
    EXPECT_NE(NotesSaid().find("kept " + name + ": it has the name of a file an interrupted rewrite made"),
              std::string::npos);
  }
}

TEST_F(PlantedFiles, WhatAStateFolderNotTheUsersOwnHoldsIsNeitherWrittenNorRead) {
  std::string why;
  uid_t other = OtherUser(why);
  if (other == 0) GTEST_SKIP() << why;
  // A hard-linked roster needs a record for its rewrite in place.
  const std::string roster = "the roster\r\n";
  ASSERT_EQ(mkdir("rosters", 0755), 0);
  WriteHost("rosters/94A.DAT", roster);
  ASSERT_EQ(link("rosters/94A.DAT", "rosters/94B.DAT"), 0);
  std::string out;
  struct Case {
    const char* what;
    std::string script;  // makes the state folder, run in the test's folder
    std::string reason;
  } cases[] = {
      {"another user's folder", "mkdir theirs && chown " + std::to_string(other) + " theirs", "belongs to another user"},
      {"another user's link to the user's roster folder",
       "ln -s '" + root_ + "/rosters' theirs && chown -h " + std::to_string(other) + " theirs",
       "is a link of another user"},
      {"a pending folder others may write", "mkdir -p theirs/nameconv/pending && chmod 0777 theirs/nameconv/pending",
       "others may write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunShell("rm -rf theirs", out);
    ASSERT_EQ(RunShell(c.script + " 2>&1", out), 0) << out;
    setenv("XDG_STATE_HOME", (root_ + "/theirs").c_str(), 1);
    // Through the link the roster folder itself is seen, where the refused rewrite's
    // temporary file came and went: there, only its names are compared.
    bool throughLink = S_ISLNK(LstatHost("theirs").st_mode);
    std::string before = throughLink ? "" : Snapshot(root_ + "/theirs/");
    NotesSaid();
    host::StartFolder();
    EXPECT_EQ(RewriteDos("C:\\ROSTERS\\94A.DAT", "new bytes\r\n"), 5);
    EXPECT_EQ(ReadHost("rosters/94A.DAT"), roster);
    EXPECT_EQ(throughLink ? "" : Snapshot(root_ + "/theirs/"), before) << "nothing written there";
    EXPECT_EQ(HostNames("rosters"), (Names{"94A.DAT", "94B.DAT"})) << "no record or journal beside the roster";
    std::string said = NotesSaid();
    EXPECT_NE(said.find("the state folder that would keep the record of that for a later start is not used"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
  }
  setenv("XDG_STATE_HOME", state_.c_str(), 1);
}

TEST_F(PlantedFiles, NoRecordOfAnotherUserOrThatIsNoFileIsRead) {
  // A FIFO would hang a blocking open, a device would be read without end; a record of
  // another user's was not written by this user's runs.
  std::string why;
  uid_t other = OtherUser(why);
  const std::string pending = state_ + "/nameconv/pending";
  std::string out;
  ASSERT_EQ(RunShell("mkdir -p '" + pending + "' && mkfifo '" + pending + "/nameconv-1-1.tmp.rec'", out), 0) << out;
  const std::string theirs = RecordBytes(root_, 0, 0, ".nameconv-4242-1.tmp", ".nameconv-4242-1.jtmp", "");
  if (other != 0) {
    WriteHost(pending + "/nameconv-4242-1.tmp.rec", theirs);
    ASSERT_EQ(chown((pending + "/nameconv-4242-1.tmp.rec").c_str(), other, other), 0);
  } else {
    std::printf("the case of another user's record is left out: %s\n", why.c_str());
  }
  pid_t child = fork();
  if (child == 0) {
    alarm(10);
    host::StartFolder();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the start did not hang on the FIFO";
  EXPECT_TRUE(S_ISFIFO(LstatHost(pending + "/nameconv-1-1.tmp.rec").st_mode));
  unlink((pending + "/nameconv-1-1.tmp.rec").c_str());  // the fixture's own start at the end would meet it too
  if (other != 0) {
    EXPECT_EQ(ReadHost(pending + "/nameconv-4242-1.tmp.rec"), theirs);
  }
}

TEST_F(PlantedFiles, AFileInThePendingFolderThatIsNoRecordIsLeftAlone) {
  // The user's own file there, and the pending folder made a link to a folder of the
  // user's: neither file is a record, whatever its name.
  const std::string pending = state_ + "/nameconv/pending";
  std::string out;
  ASSERT_EQ(RunShell("mkdir -p '" + pending + "' docs", out), 0) << out;
  WriteHost(pending + "/interview.rec", "the user's notes of an interview");
  host::StartFolder();
  EXPECT_EQ(ReadHost(pending + "/interview.rec"), "the user's notes of an interview");

  ASSERT_EQ(RunShell("rm -rf '" + pending + "' && ln -s '" + root_ + "/docs' '" + pending + "'", out), 0) << out;
  WriteHost("docs/song.rec", "a recording");
  host::StartFolder();
  EXPECT_EQ(ReadHost("docs/song.rec"), "a recording");
}

}  // namespace
}  // namespace folder_test
