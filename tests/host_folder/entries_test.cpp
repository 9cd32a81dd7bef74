// What the search reports of real host files: attributes, sizes, dates, and the
// kinds of file that drive C: does not show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/folder/entry_info.h"
#include "platform/host/host.h"
#include "tests/host_folder/folder_fixture.h"

namespace folder_test {
namespace {

using Names = std::vector<std::string>;

// Stamps access and modification time alike. A symbolic link would be stamped itself, not its
// target. A failed ASSERT_EQ leaves only this helper, so the calling test goes on.
void SetModified(const char* path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// For masks that must match one entry. With no match the caller gets a default Listed, so its
// checks fail instead of indexing an empty vector; with several, the failure is recorded and the
// first is returned.
Listed Only(const std::string& mask, uint8_t attribute) {
  std::vector<Listed> found = Search(mask, attribute);
  EXPECT_EQ(found.size(), 1u) << mask;
  return found.empty() ? Listed{} : found[0];
}

TEST(PackedTime, LocalTimeIsPackedAndClampedToTheDosRange) {
  // The packed values are local time, so the zone is fixed first and tzset makes the C library
  // take it up. Nothing here puts the old zone back.
  setenv("TZ", "UTC", 1);
  tzset();
  // A date holds years since 1980 from bit 9, the month from bit 5 and the day below; a time holds
  // hours from bit 11, minutes from bit 5 and seconds halved. So 1994-06-15 12:34:56 gives 0x1CCF
  // and 0x645C, and 59 seconds are kept as 29. Seven bits of year end at 127, which is 2107.
  struct Case {
    time_t when;
    uint16_t date, time;
  } cases[] = {
      {771683696, (14 << 9) | (6 << 5) | 15, (12 << 11) | (34 << 5) | 28},  // 1994-06-15 12:34:56
      {315532800, (0 << 9) | (1 << 5) | 1, 0},                             // 1980-01-01 00:00:00
      {315532799, (0 << 9) | (1 << 5) | 1, 0},                             // a second earlier
      {0, (0 << 9) | (1 << 5) | 1, 0},                                     // 1970
      {-86400 * 365, (0 << 9) | (1 << 5) | 1, 0},                          // 1969
      {4354819199, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 2107-12-31 23:59:59
      {4354819200, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 2108
      {7258118400, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 2200
  };
  for (const auto& c : cases) {
    uint16_t date, time;
    folder::PackDosDateTime(c.when, date, time);
    EXPECT_EQ(date, c.date) << c.when;
    EXPECT_EQ(time, c.time) << c.when;
  }
}

class Entries : public FolderTest {};

TEST_F(Entries, ReadOnlyHiddenAndDatedFilesAreReportedAsDosWould) {
  WriteHost("LOCKED.DAT", "12345");
  ASSERT_EQ(chmod("LOCKED.DAT", 0444), 0);
  WriteHost("OWNERRO.DAT", "1");
  ASSERT_EQ(chmod("OWNERRO.DAT", 0466), 0);  // some write bit left: not read-only
  WriteHost(".dotfile", "abc");
  WriteHost("OLD.DAT", "");
  SetModified("OLD.DAT", 86400);  // 1970
  WriteHost("FUTURE.DAT", "");
  SetModified("FUTURE.DAT", 7258118400);  // 2200
  WriteHost("MID.DAT", "");
  SetModified("MID.DAT", 771683696);

  Listed locked = Only("LOCKED.DAT", 0);
  EXPECT_EQ(locked.Attribute, 0x21);
  EXPECT_EQ(locked.Size, 5u);
  EXPECT_EQ(Only("OWNERRO.DAT", 0).Attribute, 0x20);
  // The leading dot makes the file hidden, so 0x02 has to be in the search for it to be found.
  // 0x22 is archive 0x20 plus hidden 0x02.
  Listed dot = Only("DOTFIL~1", 0x02);
  EXPECT_EQ(dot.Attribute, 0x22);
  EXPECT_EQ(dot.Size, 3u);
  EXPECT_TRUE(Search("DOTFIL~1", 0x00).empty()) << "hidden unless asked for";
  Listed old = Only("OLD.DAT", 0), future = Only("FUTURE.DAT", 0), mid = Only("MID.DAT", 0);
  EXPECT_EQ(old.Date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(old.Time, 0);
  EXPECT_EQ(future.Date, (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(future.Time, (23 << 11) | (59 << 5) | 29);
  EXPECT_EQ(mid.Date, (14 << 9) | (6 << 5) | 15);
  EXPECT_EQ(mid.Time, (12 << 11) | (34 << 5) | 28);
}

TEST_F(Entries, ASparseFileOverTwoGibibytesIsClampedAndReadable) {
  int fd = open("HUGE.DAT", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Extends the file to 3221225472 bytes as a hole; the write then fills the last three without
  // changing the size. That would fit 32 unsigned bits, but the size reported stops at the largest
  // signed value, 2147483647.
  ASSERT_EQ(ftruncate(fd, 3LL << 30), 0);
  ASSERT_EQ(pwrite(fd, "end", 3, (3LL << 30) - 3), 3);
  close(fd);
  Listed huge = Only("HUGE.DAT", 0);
  EXPECT_EQ(huge.Size, 0x7FFFFFFFu);
  EXPECT_EQ(huge.Attribute, 0x20);
  uint16_t h, done;
  ASSERT_EQ(machine::OpenFile("HUGE.DAT", 0, h), 0);
  // Starts with a 1 so that the zero found later must come from the hole and not from the buffer's
  // initial value.
  char buf[16] = {1};
  ASSERT_EQ(machine::ReadFile(h, buf, sizeof buf, done), 0);
  EXPECT_EQ(done, sizeof buf);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(machine::CloseFile(h), 0);
}

TEST_F(Entries, FifosSocketsAndBrokenLinksAreNotListedAndNothingBlocks) {
  ASSERT_EQ(mkfifo("PIPE", 0644), 0);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = root_ + "/SOCKET";
  std::strncpy(addr.sun_path, sockPath.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(symlink("PIPE", "TOPIPE"), 0);
  ASSERT_EQ(symlink("missing.dat", "BROKEN.DAT"), 0);
  WriteHost("REAL.DAT", "real");

  auto start = std::chrono::steady_clock::now();
  // 0x37 asks for read-only, hidden, system, folder and archive entries, so the special files are
  // absent because of their kind, not because an attribute was left out of the search.
  EXPECT_EQ(SearchNames("*.*", 0x37), (Names{"REAL.DAT"}));
  uint16_t error;
  for (const char* name : {"PIPE", "SOCKET", "TOPIPE", "BROKEN.DAT"}) {
    // Only the error counts; the returned text is ignored. A plain open of a FIFO for reading
    // waits for a writer, so it would hang here on PIPE or TOPIPE.
    ReadDos(name, error);
    EXPECT_EQ(error, 2) << name;
  }
  uint16_t h;
  EXPECT_EQ(machine::CreateFile("TOPIPE", 0, h), 5) << "a FIFO is never replaced by a file";
  EXPECT_EQ(ReadHost("REAL.DAT"), "real");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no open of a FIFO waits";
  close(s);
}

TEST_F(Entries, LinksAreFollowedToFilesAndFolders) {
  ASSERT_EQ(mkdir("real", 0755), 0);
  WriteHost("real/94A.DAT", "inside");
  ASSERT_EQ(symlink("real", "LINKDIR"), 0);
  ASSERT_EQ(symlink("real/94A.DAT", "LINK.DAT"), 0);
  // 0x10 adds folders to the plain files. The indexes below count on name order, where the dot of
  // LINK.DAT sorts before the D of LINKDIR.
  std::vector<Listed> all = Search("*.*", 0x10);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].Name, "LINK.DAT");
  EXPECT_EQ(all[1].Name, "LINKDIR");
  EXPECT_EQ(all[1].Attribute, 0x10);
  EXPECT_EQ(all[2].Name, "REAL");
  // Six is the length of "inside" in the target; the link's own text, real/94A.DAT, would give 12.
  EXPECT_EQ(Only("LINK.DAT", 0).Size, 6u);
  EXPECT_EQ(Only("LINK.DAT", 0).Attribute, 0x20) << "a link inside drive C: may be written through";
  EXPECT_EQ(SearchNames("C:\\LINKDIR\\*.DAT", 0), (Names{"94A.DAT"}));
  uint16_t error;
  EXPECT_EQ(ReadDos("C:\\LINKDIR\\94A.DAT", error), "inside");
  EXPECT_EQ(ReadDos("C:\\LINK.DAT", error), "inside");
}

// Links that lead out of drive C:: a file link is listed but never written through, a
// folder link is neither listed nor entered, whichever way the path reaches it.
TEST_F(Entries, LinksOutOfDriveCAreNotWrittenThroughNorEntered) {
  char outsideTmpl[] = "/tmp/nameconv-outside-XXXXXX";
  ASSERT_NE(mkdtemp(outsideTmpl), nullptr);
  const std::string outside = outsideTmpl;
  const std::string theirs = outside + "/94X.DAT";
  {
    FILE* f = std::fopen(theirs.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("outside", f);
    std::fclose(f);
  }
  ASSERT_EQ(symlink(theirs.c_str(), "OUT.DAT"), 0);
  ASSERT_EQ(symlink(outside.c_str(), "OUTDIR"), 0);
  ASSERT_EQ(symlink("..", "UP"), 0);
  ASSERT_EQ(symlink("OUTDIR/94X.DAT", "CHAIN.DAT"), 0);  // inside C: by its name, out by its folder
  ASSERT_EQ(mkdir("real", 0755), 0);
  // The target starts in a real folder of drive C: and steps back to OUTDIR, so only following the
  // whole chain shows that it leaves.
  ASSERT_EQ(symlink("real/../OUTDIR", "REALOUT"), 0);

  EXPECT_EQ(SearchNames("*.*", 0x10), (Names{"CHAIN.DAT", "OUT.DAT", "REAL"}));
  EXPECT_EQ(Only("OUT.DAT", 0).Attribute, 0x21) << "no write goes through it: read-only";
  EXPECT_EQ(Only("CHAIN.DAT", 0).Attribute, 0x21);
  struct Case {
    const char* Path;
    uint16_t Create;  // what creating it anew gives
  } cases[] = {
      {"C:\\OUT.DAT", 5},          {"C:\\CHAIN.DAT", 5},       {"C:\\OUTDIR\\94X.DAT", 3},
      {"C:\\UP\\94X.DAT", 3},     {"C:\\REALOUT\\94X.DAT", 3},
  };
  for (const Case& c : cases) {
    uint16_t h;
    EXPECT_EQ(machine::CreateFile(c.Path, 0, h), c.Create) << c.Path;
    // Mode 2 opens for reading and writing and must fail just as creating does: 5 where the last
    // name is a link to an outside file, 3 where a folder on the way leads out.
    EXPECT_EQ(machine::OpenFile(c.Path, 2, h), c.Create) << c.Path << " opened for writing";
  }
  machine::SearchRecord record{};
  for (const char* folderMask : {"C:\\OUTDIR\\*.*", "C:\\UP\\*.*", "C:\\REALOUT\\*.*"})
    EXPECT_EQ(machine::FindFirst(folderMask, 0x10, record), 3) << folderMask;
  uint16_t error;
  EXPECT_EQ(ReadDos("C:\\OUT.DAT", error), "outside") << "reading is no write";
  EXPECT_EQ(ReadHost(theirs), "outside");
  EXPECT_EQ(HostNames(outside), (Names{"94X.DAT"}));
  // Creating must not have swapped the link for a new file either, so the entry itself is
  // examined, not its target.
  EXPECT_TRUE(S_ISLNK(LstatHost("OUT.DAT").st_mode));
  std::string out;
  RunShell("rm -rf '" + outside + "'", out);
}

TEST_F(Entries, ALongHostPathWithAnyBytesAboveDriveCDoesNotMatter) {
  // Deeper than PATH_MAX, through folder names of control bytes and invalid UTF-8.
  std::string odd = "\x1b[2J\n\xff\xfe";
  std::string name(200, 'n');
  for (int i = 0; i < 25; ++i) {
    // Each name is 208 or 209 bytes, within the usual limit of 255 for one name, but 25 of them
    // with separators come to 5240, beyond the 4096 of PATH_MAX. The path is therefore entered one
    // relative step at a time.
    std::string part = odd + name + std::to_string(i);
    ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
    ASSERT_EQ(chdir(part.c_str()), 0);
  }
  char cwd[64];
  ASSERT_EQ(getcwd(cwd, sizeof cwd), nullptr) << "the host path is too long to be asked for";
  WriteHost("94DEEP.DAT", "deep");
  // Makes the present working directory the root of drive C:, as the empty current directory and
  // the listing below confirm. This has to work without the folder's full host path.
  host::StartFolder();
  char path[64];
  EXPECT_EQ(machine::GetCurrentDirectory(0, path), 0);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(SearchNames("C:\\*.DAT", 0), (Names{"94DEEP.DAT"}));
  EXPECT_EQ(RewriteDos("C:\\94DEEP.DAT", "converted"), 0);
  EXPECT_EQ(ReadHost("94DEEP.DAT"), "converted");
  ASSERT_EQ(chdir(root_.c_str()), 0);
}

// Files open for reading only are read ahead: pieces of two files read in turn, of sizes
// that do not divide the read-ahead, still give each file's bytes in order, each once.
TEST_F(Entries, TwoFilesReadInTurnEachGiveTheirOwnBytesInOrder) {
  std::string a, b;
  for (int i = 0; i < 9000; ++i) {
    // The two files share no byte values, so a byte from the wrong file shows at once. The periods
    // 23 and 19 also make a skipped or repeated stretch visible unless its length is a multiple of
    // the period.
    a += static_cast<char>('a' + i % 23);
    b += static_cast<char>('A' + i % 19);
  }
  WriteHost("A.DAT", a);
  WriteHost("B.DAT", b);
  uint16_t ha, hb, done;
  ASSERT_EQ(machine::OpenFile("A.DAT", 0, ha), 0);
  ASSERT_EQ(machine::OpenFile("B.DAT", 0, hb), 0);
  std::string gotA, gotB;
  char buf[4096];
  // The pieces ask for 11203 bytes of A.DAT's 9000, so reads at the end of the file must still
  // return 0, with done short or zero. B.DAT gets other sizes, 8 for 7 or 97 for 4096, 1212 in
  // all, which leaves most of it to the loop below.
  for (uint16_t piece : {7, 100, 999, 1, 4096, 3000, 1000, 1000, 1000}) {
    ASSERT_EQ(machine::ReadFile(ha, buf, piece, done), 0);
    gotA.append(buf, done);
    ASSERT_EQ(machine::ReadFile(hb, buf, static_cast<uint16_t>(piece % 1000 + 1), done), 0);
    gotB.append(buf, done);
  }
  while (machine::ReadFile(ha, buf, sizeof buf, done) == 0 && done > 0) gotA.append(buf, done);
  while (machine::ReadFile(hb, buf, sizeof buf, done) == 0 && done > 0) gotB.append(buf, done);
  EXPECT_EQ(gotA, a);
  EXPECT_EQ(gotB, b);
  EXPECT_EQ(machine::CloseFile(ha), 0);
  EXPECT_EQ(machine::CloseFile(hb), 0);
  // A file closed part read leaves nothing behind for the next one opened.
  ASSERT_EQ(machine::OpenFile("A.DAT", 0, ha), 0);
  ASSERT_EQ(machine::ReadFile(ha, buf, 10, done), 0);
  EXPECT_EQ(machine::CloseFile(ha), 0);
  ASSERT_EQ(machine::OpenFile("B.DAT", 0, hb), 0);
  ASSERT_EQ(machine::ReadFile(hb, buf, 10, done), 0);
  EXPECT_EQ(std::string(buf, done), b.substr(0, 10));
  EXPECT_EQ(machine::CloseFile(hb), 0);
}

}  // namespace
}  // namespace folder_test
