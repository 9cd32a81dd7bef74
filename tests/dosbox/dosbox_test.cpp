// NAMECONV.COM as a user meets it on a PC: in DOSBox, on a FAT disk, keys and mouse
// from the feeder, screens dumped as the script goes, files and exit code read back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "dos_budget.h"
#include "tests/dosbox/dosbox_run.h"
#include "tests/e2e/pty_session.h"

namespace {

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kCtrlC = 0x2E03;
constexpr uint8_t kDown = 0x50, kEnd = 0x4F;
const std::string kProblem = "msg: File Problem - File has NOT been converted";
const std::string kPrompt = "Press <ENTER> to Exit program";

std::string Example(const std::string& name) {
  std::ifstream in(std::string(NAMECONV_EXAMPLES) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The example file as the host program converts it: alone in a folder, the year typed,
// Enter on it, Enter at the exit prompt, in a real terminal.
// (shown: the name the picker gives the file, when that is not its own; bytes: the file's
// bytes, when they are not the example's.)
std::string HostConverted(const std::string& example, const std::string& year, const std::string& shown = "",
                          const std::string* bytes = nullptr) {
  char folder[] = "/tmp/nameconv-host-XXXXXX";
  if (mkdtemp(folder) == nullptr) return "";
  const std::string name = example.substr(example.find_last_of('/') + 1);
  const std::string path = std::string(folder) + "/" + name;
  std::ofstream(path, std::ios::binary) << (bytes != nullptr ? *bytes : Example(example));
  {
    PtySession s(25, 80);
    PtySession::Options options;
    options.Folder = folder;
    if (s.Start(NAMECONV_BINARY, {}, options) && s.WaitForText(3, "Type the two digit year")) {
      s.Type(year);
      if (s.WaitForText(6, shown.empty() ? name : shown)) {
        s.Pump(50);
        s.Type("\r");
        if (s.WaitForText(7, "Press <ENTER>")) s.Type("\r");
      }
      s.WaitForExit();
    }
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::system((std::string("rm -rf '") + folder + "'").c_str());
  return s.str();
}

// The row of the screen that shows text, or 0.
int RowOf(const dosbox::Screen& screen, const std::string& text) {
  for (int r = 1; r <= screen.Rows; ++r)
    if (screen.Row(r).find(text) != std::string::npos) return r;
  return 0;
}

std::string Trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

class DosBoxTest : public ::testing::Test {
 public:
  void SetUp() override {
    const std::string missing = dosbox::MissingTool();
    if (!missing.empty()) GTEST_SKIP() << "no DOSBox run here: " << missing;
  }

  // Runs and checks that DOSBox itself did its part.
  void Go(dosbox::Run& run) {
    ASSERT_TRUE(run.Go()) << run.Problem;
    ASSERT_EQ(run.VectorsBefore.size(), 1024u);
    ASSERT_EQ(run.VectorsAfter.size(), 1024u);
  }

  // The examples of 1994 and 1995, as in the demo folder.
  void AddExamples(dosbox::Run& run) {
    for (const char* f : {"94EAST.DAT", "94WEST.DAT", "95NORTH.DAT", "95SOUTH.DAT"}) run.AddFile(f, Example(f));
    run.AddFolder("ARCHIVE");
    for (const char* f : {"94SPRING.DAT", "95SPRING.DAT"})
      run.AddFile(std::string("ARCHIVE\\") + f, Example(std::string("ARCHIVE/") + f));
  }

  void ExpectUntouched(const dosbox::Run& run) {
    for (const char* f : {"94EAST.DAT", "94WEST.DAT", "95NORTH.DAT", "95SOUTH.DAT"})
      EXPECT_EQ(run.File(f), Example(f)) << f;
    EXPECT_EQ(run.File("ARCHIVE\\95SPRING.DAT"), Example("ARCHIVE/95SPRING.DAT"));
    EXPECT_FALSE(run.Exists("NCV$TEMP.$$$")) << run.Listing();
    EXPECT_FALSE(run.Exists("NCV$NOTE.$$$")) << run.Listing();
  }
};

TEST_F(DosBoxTest, AWholeRunConvertsTheFileAsTheHostProgramDoes) {
  dosbox::Run run;
  AddExamples(run);
  run.Dump();               // 0: title and prompt
  run.Type("94");           // the two digits end the field
  run.Dump();               // 1: the picker, full form
  run.Type(" ");
  run.Dump();               // 2: brief form
  run.Type(" ");
  run.Key(kEnter);          // on ARCHIVE
  run.Dump();               // 3: the subfolder
  run.Key(kEnter);          // on ".."
  run.Dump();               // 4: back
  run.Key(kEnter);
  run.Extended(kDown);
  run.Dump();               // 5: 94SPRING.DAT highlighted
  run.Key(kEnter);
  run.Dump();               // 6: the outcome
  run.Key(kEnter);
  Go(run);
  ASSERT_EQ(run.Screens.size(), 7u);
  EXPECT_EQ(run.ExitCode, 0);

  const dosbox::Screen& title = run.Screens[0];
  EXPECT_EQ(Trimmed(title.Row(1)), "Valdorik");
  EXPECT_EQ(Trimmed(title.Row(2)), "Player Name Converter for Newer .DAT Files");
  EXPECT_EQ(Trimmed(title.Row(3)), "Type the two digit year for the files to be converted");

  const dosbox::Screen& full = run.Screens[1];
  EXPECT_EQ(full.Mode, 3);
  EXPECT_EQ(full.Row(4).substr(0, 3), "94.") << full.Text();
  EXPECT_TRUE(full.Shows("C:\\94*.dat")) << full.Text();
  const int archive = RowOf(full, "ARCHIVE        <DIR>");
  const int east = RowOf(full, "94EAST.DAT");
  const int west = RowOf(full, "94WEST.DAT");
  EXPECT_GT(archive, 0) << full.Text();
  EXPECT_EQ(east, archive + 1) << full.Text();
  EXPECT_EQ(west, archive + 2) << full.Text();
  EXPECT_NE(full.Row(east).find("A "), std::string::npos) << "the attribute letters";
  EXPECT_FALSE(full.Shows("95NORTH")) << full.Text();

  const dosbox::Screen& brief = run.Screens[2];
  const int briefRow = RowOf(brief, "ARCHIVE");
  ASSERT_GT(briefRow, 0) << brief.Text();
  EXPECT_NE(brief.Row(briefRow).find("94EAST.DAT"), std::string::npos) << "several names a row\n" << brief.Text();
  EXPECT_FALSE(brief.Shows("<DIR>")) << brief.Text();

  const dosbox::Screen& sub = run.Screens[3];
  EXPECT_TRUE(sub.Shows("C:\\ARCHIVE\\94*.dat")) << sub.Text();
  EXPECT_GT(RowOf(sub, " ..  "), 0) << sub.Text();
  EXPECT_GT(RowOf(sub, "94SPRING.DAT"), 0) << sub.Text();
  EXPECT_FALSE(sub.Shows("95SPRING")) << sub.Text();

  EXPECT_TRUE(run.Screens[4].Shows("C:\\94*.dat")) << run.Screens[4].Text();
  EXPECT_GT(RowOf(run.Screens[4], "94WEST.DAT"), 0) << run.Screens[4].Text();

  const dosbox::Screen& chosen = run.Screens[5];
  const int spring = RowOf(chosen, "94SPRING.DAT"), dots = RowOf(chosen, " ..  ");
  ASSERT_GT(spring, 0);
  ASSERT_GT(dots, 0);
  const int column = static_cast<int>(chosen.Row(spring).find("94SPRING")) + 1;
  EXPECT_NE(chosen.AttrAt(column, spring), chosen.AttrAt(column, dots)) << "the highlight moved down";

  const dosbox::Screen& end = run.Screens[6];
  EXPECT_EQ(Trimmed(end.Row(5)), "msg: File - C:\\ARCHIVE\\94SPRING.DAT - has been converted") << end.Text();
  EXPECT_EQ(Trimmed(end.Row(7)), kPrompt);

  const std::string host = HostConverted("ARCHIVE/94SPRING.DAT", "94");
  ASSERT_NE(host, Example("ARCHIVE/94SPRING.DAT")) << "the host program converted it";
  EXPECT_EQ(run.File("ARCHIVE\\94SPRING.DAT"), host) << "byte for byte as on the host";
  ExpectUntouched(run);
  EXPECT_FALSE(run.Exists("ARCHIVE\\NCV$TEMP.$$$"));
  EXPECT_EQ(run.VectorsAfter, run.VectorsBefore);
}

TEST_F(DosBoxTest, EscInThePickerLeavesTheFileAsItWas) {
  dosbox::Run run;
  AddExamples(run);
  run.Type("94");
  run.Key(kEsc);
  run.Dump();
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  EXPECT_EQ(Trimmed(run.Screens[0].Row(5)), kProblem) << run.Screens[0].Text();
  EXPECT_EQ(Trimmed(run.Screens[0].Row(7)), kPrompt);
  ExpectUntouched(run);
  EXPECT_EQ(run.File("ARCHIVE\\94SPRING.DAT"), Example("ARCHIVE/94SPRING.DAT"));
}

// Ctrl-Break, or Ctrl-C, at the year prompt.
void ExpectBreakEndsTheRun(DosBoxTest& test, bool ctrlC) {
  dosbox::Run run;
  test.AddExamples(run);
  run.Type("9");
  if (ctrlC) {
    run.Key(kCtrlC);
  } else {
    run.CtrlBreak();
  }
  test.Go(run);
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(run.VectorsAfter, run.VectorsBefore);
  // INT 1Bh is the vector that DOS does not put back by itself.
  EXPECT_EQ(run.VectorsAfter.substr(0x1B * 4, 4), run.VectorsBefore.substr(0x1B * 4, 4));
  test.ExpectUntouched(run);
}

TEST_F(DosBoxTest, CtrlBreakEndsWith255AndEveryVectorAsBefore) { ExpectBreakEndsTheRun(*this, false); }
TEST_F(DosBoxTest, CtrlCEndsWith255AndEveryVectorAsBefore) { ExpectBreakEndsTheRun(*this, true); }

// One roster converted on another adapter: the picker as the feeder read it from the
// mode's video memory, the file as the host program converts it.
void ExpectConvertsOn(DosBoxTest& test, const std::string& machine, uint8_t mode, const std::string& file) {
  dosbox::Run run;
  run.Machine = machine;
  run.AddFile(file, Example(file));
  run.Type("94");
  run.Dump();
  run.Key(kEnter);
  run.Key(kEnter);
  test.Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  const dosbox::Screen& s = run.Screens[0];
  EXPECT_EQ(s.Mode, mode);
  EXPECT_TRUE(s.Shows("C:\\94*.dat")) << s.Text();
  EXPECT_GT(RowOf(s, file), 0) << s.Text();
  EXPECT_EQ(run.File(file), HostConverted(file, "94"));
}

// Mode 7: the feeder reads the screen from B000h.
TEST_F(DosBoxTest, MonochromeDrawsThePickerAtB000AndConverts) { ExpectConvertsOn(*this, "hercules", 7, "94EAST.DAT"); }
TEST_F(DosBoxTest, ACgaRunConverts) { ExpectConvertsOn(*this, "cga", 3, "94WEST.DAT"); }

TEST_F(DosBoxTest, TheMouseMovesTheHighlightAndALeftClickChooses) {
  dosbox::Run run;
  run.AddFile("94EAST.DAT", Example("94EAST.DAT"));
  run.AddFile("94WEST.DAT", Example("94WEST.DAT"));
  run.Type("94");
  run.Dump();                 // 0: on 94EAST.DAT
  run.Mouse(0, 24, 0);        // three cells down from the centre
  run.Dump();                 // 1: on 94WEST.DAT
  run.Mouse(0, 0, 1);         // left button down
  run.Dump();                 // 2: the outcome
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 3u);
  const int east = RowOf(run.Screens[0], "94EAST.DAT"), west = RowOf(run.Screens[0], "94WEST.DAT");
  ASSERT_GT(east, 0);
  ASSERT_GT(west, 0);
  const int column = static_cast<int>(run.Screens[0].Row(east).find("94EAST")) + 1;
  EXPECT_NE(run.Screens[0].AttrAt(column, east), run.Screens[0].AttrAt(column, west));
  EXPECT_EQ(run.Screens[1].AttrAt(column, west), run.Screens[0].AttrAt(column, east)) << "the highlight moved";
  EXPECT_EQ(run.Screens[1].AttrAt(column, east), run.Screens[0].AttrAt(column, west));
  EXPECT_EQ(Trimmed(run.Screens[2].Row(5)), "msg: File - C:\\94WEST.DAT - has been converted")
      << run.Screens[2].Text();
  EXPECT_EQ(run.File("94EAST.DAT"), Example("94EAST.DAT"));
  EXPECT_NE(run.File("94WEST.DAT"), Example("94WEST.DAT"));
}

// No mouse driver: the keys do everything, and INT 33h is never called through a vector
// that leads nowhere.
void ExpectKeysAloneConvert(DosBoxTest& test, dosbox::Run::MouseDriver driver) {
  dosbox::Run run;
  run.Driver = driver;
  run.AddFile("94EAST.DAT", Example("94EAST.DAT"));
  run.AddFile("94WEST.DAT", Example("94WEST.DAT"));
  run.Type("94");
  run.Extended(kDown);
  run.Key(kEnter);
  run.Dump();
  run.Key(kEnter);
  test.Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  EXPECT_EQ(Trimmed(run.Screens[0].Row(5)), "msg: File - C:\\94WEST.DAT - has been converted")
      << run.Screens[0].Text();
  EXPECT_EQ(run.File("94WEST.DAT"), HostConverted("94WEST.DAT", "94"));
  EXPECT_EQ(run.File("94EAST.DAT"), Example("94EAST.DAT"));
  EXPECT_EQ(run.VectorsAfter, run.VectorsBefore);
}

TEST_F(DosBoxTest, WithoutAMouseDriverTheKeysConvert) {
  ExpectKeysAloneConvert(*this, dosbox::Run::MouseDriver::EmptyVector);
}
TEST_F(DosBoxTest, AMouseVectorThatOnlyReturnsCountsAsNoMouse) {
  ExpectKeysAloneConvert(*this, dosbox::Run::MouseDriver::Iret);
}

TEST_F(DosBoxTest, AReadOnlyRosterIsRefusedAndKeepsItsBytes) {
  dosbox::Run run;
  run.AddFile("94EAST.DAT", Example("94EAST.DAT"));
  run.SetReadOnly("94EAST.DAT");
  run.Type("94");
  run.Key(kEnter);
  run.Dump();
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  EXPECT_EQ(Trimmed(run.Screens[0].Row(5)), kProblem) << run.Screens[0].Text();
  EXPECT_EQ(run.File("94EAST.DAT"), Example("94EAST.DAT"));
  EXPECT_EQ(run.Attributes("94EAST.DAT") & 0x01, 0x01) << "still read-only";
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$")) << run.Listing();
}

TEST_F(DosBoxTest, AReadOnlyRosterInAMountedFolderIsRefusedToo) {
  // DOSBox gives a host file no read-only bit: only its refusal to write the file tells.
  dosbox::Run run;
  run.MountFolder = true;
  run.AddFile("94EAST.DAT", Example("94EAST.DAT"));
  run.SetReadOnly("94EAST.DAT");
  const std::string problem = run.ReadOnlyHostFileProblem();
  if (!problem.empty()) GTEST_SKIP() << problem;
  run.Type("94");
  run.Key(kEnter);
  run.Dump();
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  EXPECT_EQ(Trimmed(run.Screens[0].Row(5)), kProblem) << run.Screens[0].Text();
  EXPECT_EQ(run.File("94EAST.DAT"), Example("94EAST.DAT"));
  EXPECT_EQ(run.Attributes("94EAST.DAT") & 0x01, 0x01) << "still read-only";
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$"));
  EXPECT_FALSE(run.Exists("NCV$NOTE.$$$"));
}

}  // namespace

namespace {

using namespace dos_budget;

constexpr uint32_t Rounded(uint32_t n) { return (n + kHeapUnit - 1) / kHeapUnit * kHeapUnit; }
// Folder entries the heap holds beside the picker's saved screen of 25 rows.
constexpr int kEntriesHeld = static_cast<int>((kHeapBytes - Rounded(25 * 160)) / Rounded(kDirEntryBytes));
// Bytes after the roster's 50 rows that the heap holds.
constexpr uint32_t kTailHeld = kHeapBytes / Rounded(kHeldBlockBytes) * 1024;

const std::string kPlayer = "A01 0412  Quillbury, T      07 .287\r\n";
const std::string kConverted = "A01 0412 TQuillbury,        07 .287\r\n";

std::string Numbered(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "94%06d.DAT", n);
  return name;
}

void AddRosters(dosbox::Run& run, const std::string& folder, int files) {
  run.AddFolder(folder);
  for (int i = 0; i < files; ++i) run.AddFile(folder + "\\" + Numbered(i), kPlayer);
}

// A start folder BIG with "..", then the files: kEntriesHeld entries in all are listed
// whole; one more and the picker gives up.
void ExpectStartListing(DosBoxTest& test, int files) {
  dosbox::Run run;
  AddRosters(run, "BIG", files);
  run.StartFolder = "BIG";
  run.Type("94");
  const bool whole = files + 1 <= kEntriesHeld;
  if (whole) {
    run.Extended(kEnd);
    run.Key(kEnter);
  }
  run.Dump();
  run.Key(kEnter);
  test.Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  const std::string outcome = Trimmed(run.Screens[0].Row(5));
  const std::string last = Numbered(files - 1);
  if (whole) {
    EXPECT_NE(outcome.find(last + " - has been converted"), std::string::npos) << run.Screens[0].Text();
    EXPECT_EQ(run.File("BIG\\" + last), kConverted);
  } else {
    EXPECT_EQ(outcome, kProblem) << "one past: the picker gives up\n" << run.Screens[0].Text();
    EXPECT_EQ(run.File("BIG\\" + last), kPlayer);
  }
}

TEST_F(DosBoxTest, TheLargestListingAtTheStart) { ExpectStartListing(*this, kEntriesHeld - 1); }
TEST_F(DosBoxTest, OneEntryPastTheLargestListingAtTheStart) { ExpectStartListing(*this, kEntriesHeld); }

TEST_F(DosBoxTest, AFolderLargerThanTheHeapShowsWhatFitsAndCanBeBrowsed) {
  dosbox::Run run;
  AddRosters(run, "BIG", kEntriesHeld + 40);
  run.Type("94");
  run.Key(kEnter);         // into BIG: "..", then as many files as the heap holds
  run.Extended(kEnd);
  run.Dump();
  run.Key(kEnter);         // the last one listed
  run.Dump();
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 2u);
  const std::string last = Numbered(kEntriesHeld - 2);
  EXPECT_GT(RowOf(run.Screens[0], last), 0) << run.Screens[0].Text();
  EXPECT_FALSE(run.Screens[0].Shows(Numbered(kEntriesHeld - 1))) << "not listed";
  EXPECT_NE(Trimmed(run.Screens[1].Row(5)).find(last + " - has been converted"), std::string::npos)
      << run.Screens[1].Text();
  EXPECT_EQ(run.File("BIG\\" + last), kConverted);
  EXPECT_EQ(run.File("BIG\\" + Numbered(kEntriesHeld - 1)), kPlayer);
}

TEST_F(DosBoxTest, FoldersAroundTheHeapAreListedAsTheyFitWhicheverCameBefore) {
  // Folders of one entry less than the heap holds, exactly as many and one more, each
  // entered after each (and after itself) by way of the root: every listing starts with
  // the whole heap, a folder that fits is listed whole, a larger one shows its first
  // entries. The last one listed in the last folder is converted.
  constexpr uint8_t kHome = 0x47;
  const int sizes[] = {kEntriesHeld - 1, kEntriesHeld, kEntriesHeld + 1};  // ".." counted
  const int walk[] = {0, 0, 1, 1, 2, 2, 0, 2, 1, 0};  // every ordered pair once
  auto folder = [](int entries) { return "D" + std::to_string(entries); };
  dosbox::Run run;
  for (int entries : sizes) AddRosters(run, folder(entries), entries - 1);
  run.Type("94");
  for (size_t step = 0; step < std::size(walk); ++step) {
    for (int down = 0; down < walk[step]; ++down) run.Extended(kDown);
    run.Key(kEnter);           // into the folder
    run.Extended(kEnd);
    run.Dump();                // its last entry listed
    if (step + 1 < std::size(walk)) {
      run.Extended(kHome);
      run.Key(kEnter);         // "..": back to the root, on its first entry
    }
  }
  run.Key(kEnter);
  run.Dump();                  // the outcome
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), std::size(walk) + 1);
  int lastListed = 0;
  for (size_t step = 0; step < std::size(walk); ++step) {
    const int entries = sizes[walk[step]];
    SCOPED_TRACE("step " + std::to_string(step) + ": " + folder(entries));
    const dosbox::Screen& s = run.Screens[step];
    lastListed = (entries < kEntriesHeld ? entries : kEntriesHeld) - 2;  // files from 0, after ".."
    EXPECT_TRUE(s.Shows("C:\\" + folder(entries) + "\\94*.dat")) << s.Text();
    EXPECT_GT(RowOf(s, Numbered(lastListed)), 0) << s.Text();
    EXPECT_FALSE(s.Shows(Numbered(lastListed + 1))) << s.Text();
  }
  const std::string last = folder(sizes[walk[std::size(walk) - 1]]) + "\\" + Numbered(lastListed);
  EXPECT_EQ(Trimmed(run.Screens.back().Row(5)), "msg: File - C:\\" + last + " - has been converted")
      << run.Screens.back().Text();
  EXPECT_EQ(run.File(last), kConverted);
}

// 50 rows of players, then tail bytes of other lines. Rows of all 92 characters make the
// largest file the roster table and the heap hold: a larger one is refused by its size,
// before a byte of it is read.
void ExpectRoster(DosBoxTest& test, uint32_t tail, bool fullRows = false) {
  const std::string pad = fullRows ? std::string(92 - (kPlayer.size() - 2), ' ') : "";
  const std::string player = kPlayer.substr(0, kPlayer.size() - 2) + pad + "\r\n";
  const std::string playerConverted = kConverted.substr(0, kConverted.size() - 2) + pad + "\r\n";
  std::string roster, converted;
  for (int i = 0; i < 50; ++i) roster += player;
  for (int i = 0; i < 50; ++i) converted += playerConverted;
  std::string rest(tail, 'n');
  for (uint32_t at = 70; at < tail; at += 72) rest.replace(at, 2, "\r\n");
  dosbox::Run run;
  run.AddFile("94BIG.DAT", roster + rest);
  run.Type("94");
  run.Key(kEnter);
  run.Dump();
  run.Key(kEnter);
  test.Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  const std::string outcome = Trimmed(run.Screens[0].Row(5));
  if (tail <= kTailHeld) {
    EXPECT_EQ(outcome, "msg: File - C:\\94BIG.DAT - has been converted");
    EXPECT_EQ(run.File("94BIG.DAT"), converted + rest);
  } else {
    EXPECT_EQ(outcome, kProblem) << "more than the heap holds";
    EXPECT_EQ(run.File("94BIG.DAT"), roster + rest);
  }
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$"));
}

TEST_F(DosBoxTest, TheLargestRoster) { ExpectRoster(*this, kTailHeld); }
TEST_F(DosBoxTest, ARosterOneBytePastTheLargest) { ExpectRoster(*this, kTailHeld + 1); }
TEST_F(DosBoxTest, TheLargestFileOfFullRows) { ExpectRoster(*this, kTailHeld, true); }
TEST_F(DosBoxTest, AFileOfFullRowsOneBytePastTheLargest) { ExpectRoster(*this, kTailHeld + 1, true); }
TEST_F(DosBoxTest, AFileOverSixtyFourKilobytesIsRefused) { ExpectRoster(*this, 70000, true); }

struct HalfDone {
  const char* name;
  const char* folder;  // "" the root, or "ARCHIVE\\", entered in the picker
  bool oldFile, note;
  bool finished;       // else undone
  bool overwritten = false;  // the old file's first bytes are new ones already
};

class LeftHalfDone : public DosBoxTest, public ::testing::WithParamInterface<HalfDone> {};

TEST_P(LeftHalfDone, IsFinishedOrUndoneNextTime) {
  const HalfDone& c = GetParam();
  const std::string before = Example("94EAST.DAT");
  const std::string after = HostConverted("94EAST.DAT", "94");
  ASSERT_NE(after, before);
  const std::string folder = c.folder;
  dosbox::Run run;
  run.AddFolder("ARCHIVE");
  const std::string target = folder + "94EAST.DAT";
  if (c.oldFile) run.AddFile(target, c.overwritten ? after.substr(0, 300) + before.substr(300) : before);
  run.AddFile(folder + "NCV$TEMP.$$$", c.finished ? after : after.substr(0, 100));
  if (c.note) run.AddFile(folder + "NCV$NOTE.$$$", "94EAST.DAT");
  run.Type("94");
  if (!folder.empty()) run.Key(kEnter);
  run.Dump();
  run.Key(kEsc);
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  EXPECT_GT(RowOf(run.Screens[0], "94EAST.DAT"), 0) << run.Screens[0].Text();
  EXPECT_EQ(run.File(target), c.finished ? after : before);
  EXPECT_FALSE(run.Exists(folder + "NCV$TEMP.$$$")) << run.Listing();
  EXPECT_FALSE(run.Exists(folder + "NCV$NOTE.$$$")) << run.Listing();
}

TEST_F(DosBoxTest, ANewCopyLongerThanTheOldFileReplacesIt) {
  // Bare line feeds come back as CR LF: the new copy does not fit in the old one's place.
  std::string before;
  for (char c : Example("94EAST.DAT"))
    if (c != '\r') before += c;
  const std::string after = HostConverted("94EAST.DAT", "94", "", &before);
  ASSERT_GT(after.size(), before.size());
  dosbox::Run run;
  run.AddFile("94EAST.DAT", before);
  run.Type("94");
  run.Key(kEnter);
  run.Dump();
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  EXPECT_EQ(Trimmed(run.Screens[0].Row(5)), "msg: File - C:\\94EAST.DAT - has been converted")
      << run.Screens[0].Text();
  EXPECT_EQ(run.File("94EAST.DAT"), after);
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$")) << run.Listing();
  EXPECT_FALSE(run.Exists("NCV$NOTE.$$$")) << run.Listing();
}

INSTANTIATE_TEST_SUITE_P(
    DosBox, LeftHalfDone,
    ::testing::Values(HalfDone{"WhileTheNewFileWasWritten", "", true, false, false},
                      HalfDone{"AfterTheNote", "", true, true, true},
                      HalfDone{"WhileTheOldFileWasOverwritten", "", true, true, true, true},
                      HalfDone{"AfterTheDeleteBeforeTheRename", "", false, true, true},
                      HalfDone{"InAFolderEnteredLater", "ARCHIVE\\", false, true, true}),
    [](const ::testing::TestParamInfo<HalfDone>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(DosBoxTest, ADiskTooFullForTheNewCopyKeepsTheOldFile) {
  // DOS's own create would cut the old file first and then find room enough. DOSBox's
  // FAT driver says it wrote every byte and keeps no room for them: the free clusters tell.
  dosbox::Run run;
  const std::string before = Example("94EAST.DAT");
  ASSERT_GT(before.size(), 512u);
  run.AddFile("94EAST.DAT", before);
  run.FillDiskLeaving(1024 + 512);  // the vector dump before the run, one cluster more
  run.Type("94");
  run.Key(kEnter);
  run.Key(kEnter);
  Go(run);
  // A short write stops the run with 101; one that claimed to be whole fails the close.
  EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 101) << run.ExitCode;
  EXPECT_EQ(run.File("94EAST.DAT"), before);
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$")) << run.Listing();
  EXPECT_FALSE(run.Exists("NCV$NOTE.$$$")) << run.Listing();
  EXPECT_EQ(run.VectorsAfter, run.VectorsBefore);
}

}  // namespace

namespace {

TEST_F(DosBoxTest, AFullMountedFolderKeepsTheOldFile) {
  // DOSBox writes a host file through a buffer and says nothing when the buffer cannot go
  // out at the close: the new copy is shorter than what was written to it.
  const std::string problem = dosbox::Run::FullHostFolderProblem();
  if (!problem.empty()) GTEST_SKIP() << problem;
  dosbox::Run run;
  run.MountFolder = true;
  const std::string before = Example("94EAST.DAT");
  run.AddFile("94EAST.DAT", before);
  run.FillDiskLeaving(4096);  // one page: the vector dump before the run
  run.Type("94");
  run.Key(kEnter);
  run.Key(kEnter);
  Go(run);
  EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 101) << run.ExitCode;
  EXPECT_EQ(run.File("94EAST.DAT"), before);
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$"));
  EXPECT_FALSE(run.Exists("NCV$NOTE.$$$"));
  EXPECT_EQ(run.VectorsAfter, run.VectorsBefore);
}

TEST_F(DosBoxTest, AHostFileWithALongNameKeepsItInAMountedFolder) {
  // DOS sees the file by DOSBox's alias; the host file must keep its own name.
  const std::string name = "94 North Division.dat";
  dosbox::Run run;
  run.MountFolder = true;
  run.AddFile(name, Example(name));
  run.Type("94");
  run.Key(kEnter);
  run.Dump();
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 1u);
  EXPECT_EQ(Trimmed(run.Screens[0].Row(5)), "msg: File - C:\\94NORT~1.DAT - has been converted")
      << run.Screens[0].Text();
  const std::string host = HostConverted(name, "94", "94NORT~1.DAT");
  ASSERT_NE(host, Example(name)) << "the host program converted it";
  EXPECT_EQ(run.File(name), host);
  EXPECT_FALSE(run.Exists("94NORT~1.DAT")) << "renamed to its alias";
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$"));
  EXPECT_FALSE(run.Exists("NCV$NOTE.$$$"));
}

TEST_F(DosBoxTest, AHostFolderMountedAsCConvertsToo) {
  // As the README runs it: DOSBox's own drive, whose free space is a figure that never
  // moves.
  dosbox::Run run;
  run.MountFolder = true;
  run.AddFile("94EAST.DAT", Example("94EAST.DAT"));
  run.Type("94");
  run.Dump();
  run.Key(kEnter);
  run.Dump();
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 2u);
  EXPECT_GT(RowOf(run.Screens[0], "94EAST.DAT"), 0) << run.Screens[0].Text();
  EXPECT_EQ(Trimmed(run.Screens[1].Row(5)), "msg: File - C:\\94EAST.DAT - has been converted")
      << run.Screens[1].Text();
  EXPECT_EQ(run.File("94EAST.DAT"), HostConverted("94EAST.DAT", "94"));
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$"));
  EXPECT_FALSE(run.Exists("NCV$NOTE.$$$"));
}

}  // namespace

namespace {

struct BreakWait {
  const char* name;
  std::string before;  // what is typed before Ctrl-C
  bool converts;       // the roster was converted before it
  bool ctrlBreak = false;  // Ctrl-Break in place of Ctrl-C
};

class CtrlCAtAWait : public DosBoxTest, public ::testing::WithParamInterface<BreakWait> {};

TEST_P(CtrlCAtAWait, EndsTheProgramAndLeavesNothingForTheDosPrompt) {
  // The key that stopped the program is taken out of the keyboard buffer: the next
  // command typed at the prompt runs as typed.
  const BreakWait& c = GetParam();
  const std::string before = Example("94EAST.DAT");
  dosbox::Run run;
  run.Prompt = true;
  run.AddFile("94EAST.DAT", before);
  run.Type(c.before);
  if (c.ctrlBreak) {
    run.CtrlBreak();
  } else {
    run.Key(kCtrlC);
  }
  run.Type("ECHO TYPED>TYPED.TXT\rEXIT\r");
  Go(run);
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(run.File("TYPED.TXT"), "TYPED\r\n") << "the command after the program did not run as typed";
  EXPECT_EQ(run.VectorsAfter, run.VectorsBefore);
  if (c.converts) {
    EXPECT_EQ(run.File("94EAST.DAT"), HostConverted("94EAST.DAT", "94"));
  } else {
    EXPECT_EQ(run.File("94EAST.DAT"), before);
  }
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$")) << run.Listing();
}

INSTANTIATE_TEST_SUITE_P(DosBox, CtrlCAtAWait,
                         ::testing::Values(BreakWait{"AtTheYear", "9", false}, BreakWait{"InThePicker", "94", false},
                                           BreakWait{"AtTheExitPrompt", "94\r", true},
                                           BreakWait{"CtrlBreakInThePicker", "94", false, true}),
                         [](const ::testing::TestParamInfo<BreakWait>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The host's local time as DOSBox's clock shows it, in the seconds of those figures taken
// as UTC (as Run::Stamp gives them).
long long LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  return static_cast<long long>(timegm(&local));
}

long long FromDos(uint16_t date, uint16_t time) {
  std::tm t = {};
  t.tm_year = 80 + (date >> 9);
  t.tm_mon = ((date >> 5) & 15) - 1;
  t.tm_mday = date & 31;
  t.tm_hour = time >> 11;
  t.tm_min = (time >> 5) & 63;
  t.tm_sec = (time & 31) * 2;
  return static_cast<long long>(timegm(&t));
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class ConvertedFileStamp : public DosBoxTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConvertedFileStamp, IsTheTimeOfTheConversionWithTheArchiveBit) {
  // As DOS's create gives them, so that DIR shows the change and a backup by the archive
  // bit takes the file; whether the new copy went into the old entry or replaced it.
  // DOSBox's own DOS takes the calls that stamp a file and set its attributes without
  // doing them (it keeps only the attributes given to a create): the calls are read
  // from a record of them, and the disk where DOSBox acts on them.
  const bool replaced = GetParam();
  std::string before = Example("94EAST.DAT");
  if (replaced) {  // bare line feeds come back as CR LF: the copy does not fit in place
    std::string bare;
    for (char c : before)
      if (c != '\r') bare += c;
    before = bare;
  }
  const std::string after = HostConverted("94EAST.DAT", "94", "", &before);
  ASSERT_EQ(after.size() > before.size(), replaced);
  dosbox::Run run;
  run.LogFileCalls = true;
  run.AddFile("94EAST.DAT", before);
  run.AddFile("94WEST.DAT", Example("94WEST.DAT"));
  run.ClearArchive("94EAST.DAT");
  run.ClearArchive("94WEST.DAT");
  run.Type("94");
  run.Key(kEnter);
  run.Key(kEnter);
  const long long start = LocalNow();
  Go(run);
  const long long end = LocalNow();
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.File("94EAST.DAT"), after);

  // The handle that wrote the new text: the old file's own, opened for writing, or the
  // new copy's, made by a create.
  const std::string writer = replaced ? "NCV$TEMP.$$$" : "94EAST.DAT";
  std::string calls;
  std::map<uint16_t, std::string> handles;  // as the latest create or open gave them
  int stamped = 0, archived = 0;
  for (const dosbox::Run::FileCall& c : run.Calls) {
    const bool named = c.Ax != 0x5701;
    char line[128];
    std::snprintf(line, sizeof line, "%04X %04X %04X %04X -> %04X%s %s\n", c.Ax, c.Bx, c.Cx, c.Dx, c.ReturnedAx,
                  c.Failed ? " failed" : "", named ? c.Name.c_str() : "");
    calls += line;
    const bool made = (c.Ax >> 8) == 0x3C || (c.Ax >> 8) == 0x3D;
    if (made && !c.Failed) handles[c.ReturnedAx] = c.Name;
    if ((c.Ax >> 8) == 0x3C && !c.Failed && EndsWith(c.Name, writer) && (c.Cx & 0x20) != 0) ++archived;
    if (c.Ax == 0x5701 && EndsWith(handles[c.Bx], writer)) {
      ++stamped;
      const long long when = FromDos(c.Dx, c.Cx);
      EXPECT_GE(when, start - 2) << calls;
      EXPECT_LE(when, end + 2) << calls;
    }
    if (c.Ax == 0x4301 && EndsWith(c.Name, "94EAST.DAT") && (c.Cx & 0x20) != 0) ++archived;
  }
  EXPECT_EQ(stamped, 1) << "the time of the conversion, once, on the handle that wrote\n" << calls;
  EXPECT_GE(archived, 1) << "the archive bit\n" << calls;
  if (replaced) {
    EXPECT_EQ(run.Attributes("94EAST.DAT"), 0x20) << "the archive bit alone";
  }
  // The file beside it keeps its own.
  EXPECT_EQ(run.Attributes("94WEST.DAT"), 0x00);
  EXPECT_LT(run.Stamp("94WEST.DAT"), start);
  EXPECT_FALSE(run.Exists("NCV$TEMP.$$$")) << run.Listing();
  EXPECT_FALSE(run.Exists("NCV$NOTE.$$$")) << run.Listing();
}

TEST_F(DosBoxTest, TheNoteOfARewriteNamesTheRosterWithoutItsFolder) {
  // The note is what a next start finishes an interrupted rewrite by: the name it holds
  // must be the roster's, as the folder of the note completes it.
  dosbox::Run run;
  run.LogFileCalls = true;
  run.AddFolder("ARCHIVE");
  run.AddFile("ARCHIVE\\94SPRING.DAT", Example("ARCHIVE/94SPRING.DAT"));
  run.Type("94");
  run.Key(kEnter);  // on ARCHIVE
  run.Extended(kDown);
  run.Key(kEnter);  // on 94SPRING.DAT
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.File("ARCHIVE\\94SPRING.DAT"), HostConverted("ARCHIVE/94SPRING.DAT", "94"));
  int notes = 0, named = 0;
  uint16_t note = 0;
  std::string calls;
  for (const dosbox::Run::FileCall& c : run.Calls) {
    calls += c.Name + "\n";
    if ((c.Ax >> 8) == 0x3C && !c.Failed && c.Name == "C:\\ARCHIVE\\NCV$NOTE.$$$") {
      ++notes;
      note = c.ReturnedAx;
    } else if ((c.Ax >> 8) == 0x40 && notes > 0 && c.Bx == note) {
      ++named;
      EXPECT_EQ(c.Name.substr(0, c.Cx), "94SPRING.DAT") << calls;
    }
  }
  EXPECT_EQ(notes, 1) << calls;
  EXPECT_EQ(named, 1) << "one write to the note\n" << calls;
  EXPECT_FALSE(run.Exists("ARCHIVE\\NCV$NOTE.$$$")) << run.Listing();
}

INSTANTIATE_TEST_SUITE_P(DosBox, ConvertedFileStamp, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ReplacingTheOldFile" : "InTheOldFilesEntry");
                         });

}  // namespace

namespace {

TEST_F(DosBoxTest, TheRootOfAMountedFolderListsNoParent) {
  // DOSBox lists ".." at the root of a folder mounted as a drive; there is nothing above
  // a root, and choosing it made the path grow ("..\..\94*.dat").
  dosbox::Run run;
  run.MountFolder = true;
  AddExamples(run);
  run.Type("94");
  run.Dump();               // 0: the root
  run.Key(kEnter);          // on ARCHIVE, the first entry
  run.Dump();               // 1: ARCHIVE, with its ".."
  run.Key(kEnter);          // on ".."
  run.Dump();               // 2: the root again
  run.Extended(kEnd);
  run.Key(kEnter);          // the last file of the root
  run.Dump();               // 3: the outcome
  run.Key(kEnter);
  Go(run);
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Screens.size(), 4u);
  for (int root : {0, 2}) {
    const dosbox::Screen& s = run.Screens[static_cast<size_t>(root)];
    EXPECT_TRUE(s.Shows("C:\\94*.dat")) << s.Text();
    EXPECT_EQ(RowOf(s, " ..  "), 0) << s.Text();
    EXPECT_GT(RowOf(s, "ARCHIVE        <DIR>"), 0) << s.Text();
  }
  EXPECT_TRUE(run.Screens[1].Shows("C:\\ARCHIVE\\94*.dat")) << run.Screens[1].Text();
  EXPECT_GT(RowOf(run.Screens[1], " ..  "), 0) << run.Screens[1].Text();
  EXPECT_EQ(Trimmed(run.Screens[3].Row(5)), "msg: File - C:\\94WEST.DAT - has been converted")
      << run.Screens[3].Text();
  EXPECT_EQ(run.File("94WEST.DAT"), HostConverted("94WEST.DAT", "94"));
  EXPECT_EQ(run.File("94EAST.DAT"), Example("94EAST.DAT"));
}

}  // namespace
