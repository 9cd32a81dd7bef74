// What every backend's folder must do with a rewrite, as one table of cases that each
// backend runs against itself (host_drive.cpp, windows_drive.cpp): the rewrite and its
// leftovers, a journal left by an interrupted rewrite in place (played back only when it
// is whole and its file holds what that rewrite left), a file changed by another program
// since it was read, read-only files and hard links. Only machine:: is used, and a Drive
// for what a test makes on the disk beside it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/shared/rewrite_journal.h"
#include "tests/folder_contract/journal_bytes.h"

namespace folder_contract {

// The operations of one backend's test drive. Names are host names in drive C:'s root.
class Drive {
 public:
  virtual ~Drive() = default;
  virtual void Write(const std::string& name, const std::string& bytes) = 0;
  virtual std::string Read(const std::string& name) = 0;
  virtual std::vector<std::string> Names() = 0;  // every name in the root, sorted
  virtual bool Link(const std::string& from, const std::string& to) = 0;  // false: no hard links here
  virtual void MakeReadOnly(const std::string& name) = 0;
  virtual void Identity(const std::string& name, uint64_t& device, uint64_t& inode) = 0;
  virtual std::string JournalOf(const std::string& name) = 0;  // where a journal of the file is looked for
  virtual std::string LeftoverLookalike() = 0;  // a name like the temporary files of a run that is gone
  virtual void Restart() = 0;  // drive C: started anew, as the next run would
};

// A journal in the shared layout for the named file: its old bytes, its new ones.
inline std::string JournalBytes(Drive& d, const std::string& name, const std::string& old, const std::string& fresh) {
  uint64_t device, inode;
  d.Identity(name, device, inode);
  return JournalBytes(device, inode, name, old, fresh);
}

inline std::string Dos(const std::string& name) { return "C:\\" + name; }

// The file through OpenFile and ReadFile; error is the first DOS error.
inline std::string ReadDos(const std::string& name, uint16_t& error) {
  std::string content;
  uint16_t h, done;
  error = machine::OpenFile(Dos(name).c_str(), 0, h);
  if (error != 0) return content;
  char buffer[256];
  while ((error = machine::ReadFile(h, buffer, sizeof buffer, done)) == 0 && done > 0) content.append(buffer, done);
  machine::CloseFile(h);
  return content;
}

// CreateFile, WriteFile, CloseFile; the first DOS error.
inline uint16_t RewriteDos(const std::string& name, const std::string& bytes) {
  uint16_t h, done;
  if (uint16_t e = machine::CreateFile(Dos(name).c_str(), 0, h)) return e;
  uint16_t error = machine::WriteFile(h, bytes.data(), static_cast<uint16_t>(bytes.size()), done);
  if (error == 0 && done != bytes.size()) error = 101;
  uint16_t closed = machine::CloseFile(h);
  return error ? error : closed;
}

const std::string kOld = "A01 0412  Quillbury, T      07 .287\r\nA02 0519  Marsk,D           12 .251\r\n";
const std::string kNew = "A01 0412 TQuillbury,        07 .287\r\nA02 0519 DMarsk,            12 .251\r\nmore\r\n";

template <typename D>
class FolderContract : public ::testing::Test {
 protected:
  D drive_;
};

TYPED_TEST_SUITE_P(FolderContract);

TYPED_TEST_P(FolderContract, ARewriteGivesTheNewBytesUnderEveryNameAndLeavesNothingBeside) {
  Drive& d = this->drive_;
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "two hard links" : "one name");
    d.Write("94A.DAT", kOld);
    std::vector<std::string> names = {"94A.DAT"};
    if (linked) {
      if (!d.Link("94A.DAT", "94B.DAT")) GTEST_SKIP() << "no hard links on this file system";
      names.push_back("94B.DAT");
    }
    d.Restart();
    EXPECT_EQ(RewriteDos("94A.DAT", kNew), 0);
    for (const std::string& n : names) EXPECT_EQ(d.Read(n), kNew) << n;
    EXPECT_EQ(d.Names(), names);
  }
}

TYPED_TEST_P(FolderContract, AReadOnlyFileIsRefusedAndKeepsItsBytes) {
  Drive& d = this->drive_;
  d.Write("94A.DAT", kOld);
  d.MakeReadOnly("94A.DAT");
  d.Restart();
  EXPECT_EQ(RewriteDos("94A.DAT", kNew), 5);
  EXPECT_EQ(d.Read("94A.DAT"), kOld);
  EXPECT_EQ(d.Names(), std::vector<std::string>{"94A.DAT"});
}

TYPED_TEST_P(FolderContract, AFileChangedByAnotherProgramAfterItWasReadIsNotWrittenOver) {
  Drive& d = this->drive_;
  const std::string theirs = "saved by the game after the read\r\n";
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "two hard links" : "one name");
    d.Write("94A.DAT", kOld);
    if (linked && !d.Link("94A.DAT", "94B.DAT")) GTEST_SKIP() << "no hard links on this file system";
    d.Restart();
    uint16_t error;
    ASSERT_EQ(ReadDos("94A.DAT", error), kOld);
    d.Write("94A.DAT", theirs);  // the same file, its bytes changed
    EXPECT_NE(RewriteDos("94A.DAT", kNew), 0);
    EXPECT_EQ(d.Read("94A.DAT"), theirs);
  }
}

TYPED_TEST_P(FolderContract, AFileThatOnlyLooksLikeALeftoverIsNeverRemoved) {
  Drive& d = this->drive_;
  const std::string name = d.LeftoverLookalike();
  const std::string mine = "the user's own file";
  d.Write(name, mine);
  d.Write("94A.DAT", kOld);
  d.Restart();
  EXPECT_EQ(RewriteDos("94A.DAT", kNew), 0);
  d.Restart();
  uint16_t error;
  ReadDos("94A.DAT", error);
  EXPECT_EQ(d.Read(name), mine);
}

TYPED_TEST_P(FolderContract, OnlyAWholeJournalOverWhatItsRewriteLeftIsPlayedBack) {
  Drive& d = this->drive_;
  struct Case {
    const char* what;
    std::string holds;  // the file when the next run opens it
    int damage;         // 0: none; 1: a byte of its old bytes changed; 2: cut short of its lengths; 3: longer
    bool playedBack;
  } cases[] = {
      {"the file half rewritten", kNew.substr(0, 20) + kOld.substr(20), 0, true},
      {"the file wholly rewritten", kNew, 0, true},
      {"a byte of the journal changed", kNew, 1, false},
      {"the journal shorter than its lengths say", kNew, 2, false},
      {"the journal longer than its lengths say", kNew, 3, false},
      {"the file changed by another program since", "saved by the game since\r\n", 0, false},
      {"the file cut shorter than both lengths", kNew.substr(0, 10), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.Write("94A.DAT", c.holds);
    std::string journal = JournalBytes(d, "94A.DAT", kOld, kNew);
    if (c.damage == 1) journal[rewrite::kJournalFixedHeader + 7 + 5] ^= 0x20;
    if (c.damage == 2) journal.resize(journal.size() - 9);
    if (c.damage == 3) journal += "more bytes than its header says";
    d.Write(d.JournalOf("94A.DAT"), journal);
    d.Restart();
    uint16_t error;
    std::string read = ReadDos("94A.DAT", error);
    EXPECT_EQ(d.Read("94A.DAT"), c.playedBack ? kOld : c.holds);
    if (c.playedBack) {
      EXPECT_EQ(read, kOld);
      EXPECT_EQ(d.Names(), std::vector<std::string>{"94A.DAT"}) << "the journal goes once played back";
    } else {
      EXPECT_EQ(d.Read(d.JournalOf("94A.DAT")), journal) << "the journal stays: it may hold the only old bytes";
      EXPECT_NE(read, kOld);
    }
    d.Restart();
  }
}

REGISTER_TYPED_TEST_SUITE_P(FolderContract, ARewriteGivesTheNewBytesUnderEveryNameAndLeavesNothingBeside,
                            AReadOnlyFileIsRefusedAndKeepsItsBytes,
                            AFileChangedByAnotherProgramAfterItWasReadIsNotWrittenOver,
                            AFileThatOnlyLooksLikeALeftoverIsNeverRemoved,
                            OnlyAWholeJournalOverWhatItsRewriteLeftIsPlayedBack);

}  // namespace folder_contract
