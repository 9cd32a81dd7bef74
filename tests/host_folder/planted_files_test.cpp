// Files that look like the program's own but were planted: by another user in a folder
// that others may write, or in a record of the state folder. None of them may make a
// start write or remove a file that is not the program's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

TEST_F(PlantedFiles, ARecordThatNamesFilesNotTheProgramsRemovesNothing) {
  // An ended run's record, edited: its folder stays, its names become the user's files
  // there and a path out of that folder.
  std::string record = RecordOfAnEndedRun();
  ASSERT_FALSE(record.empty());
  unlink(("." + record.substr(0, record.size() - 4)).c_str());
  std::string bytes = ReadHost(Pending(record));
  constexpr size_t kFolderAt = 40;  // after the magic and four numbers
  size_t folderEnd = bytes.find('\0', kFolderAt);
  ASSERT_NE(folderEnd, std::string::npos);
  ASSERT_EQ(bytes.substr(kFolderAt, folderEnd - kFolderAt), root_);
  ASSERT_EQ(mkdir("docs", 0755), 0);
  WriteHost("thesis.txt", "the user's thesis");
  WriteHost("docs/notes.txt", "the user's notes");
  bytes = bytes.substr(0, folderEnd + 1) + std::string("thesis.txt\0docs/notes.txt\0\0", 27);
  WriteHost(Pending(record), bytes);

  host::StartFolder();
  EXPECT_EQ(ReadHost("thesis.txt"), "the user's thesis");
  EXPECT_EQ(ReadHost("docs/notes.txt"), "the user's notes");
  EXPECT_EQ(ReadHost("94A.DAT"), "the roster");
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
