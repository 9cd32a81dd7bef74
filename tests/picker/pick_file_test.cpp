/*
 * Whole calls of PickFile on a simulated DOS machine, judged by the result code, the returned
 * path, the screen, the cursor and the keys left unread. Folders, settings and the heap budget are
 * set up first; Pick then scripts the keys, copies the screen and makes the call. Result 0 is a
 * choice, 1 a cancel, 2 too little memory, 3 an empty list and 99 an unreadable current directory.
 * The last test works below PickFile, opening the list step by step to check paths at the length
 * limit.
 */
#include <string>
#include <vector>

#include "picker/key_loop.h"
#include "picker_fixture.h"

namespace {

class PickFileRun : public ::testing::Test {
 protected:
  std::vector<uint16_t> screenBefore;
  // No test expects -1, so a first call that fails to set the result is noticed. Later calls in
  // the same test start from the previous value.
  int16_t result = -1;
  std::string path;

  // The pattern tells rows apart: cell 0 is '!' in colour 1 and cell 80, just below it, is 'q' in
  // colour 4, so a screen given back one row off would not match.
  void SetUp() override {
    StartMachine();
    // A screen worth keeping: every cell its own character and colour.
    for (int i = 0; i < 25 * 80; ++i)
      sim::SetCell(0xB800, static_cast<uint16_t>(i * 2),
                   static_cast<uint16_t>(((i % 7 + 1) << 8) | ('!' + i % 90)));
    sim::SetCursor(10, 20);
    sim::SetCursorShapeRaw(6, 7);
  }

  // However a test's calls end, by choice, cancel or error, the saved screen and the list nodes
  // must be freed by then.
  void TearDown() override { EXPECT_EQ(sim::HeapBlocksInUse(), 0); }

  // The screen is copied after all other setup, right before the call. A failed ASSERT leaves Pick
  // alone, so the calling test still goes on to its own checks.
  void Pick(const char* request, const std::vector<uint16_t>& keys = {}) {
    sim::TypeKeys(keys);
    screenBefore = ScreenCells();
    const sim::RunResult run = sim::Run([&] {
      const Text<80> chosen = PickFile(request, result);
      path.assign(chosen.Chars, chosen.Length);
    });
    ASSERT_FALSE(run.Ended);
    EXPECT_EQ(RunningCall, nullptr);
  }

  // The cursor is compared with the fixed values from SetUp, so a test that restarts the machine
  // must set the same position and shape again before calling Pick.
  void ExpectScreenAndCursorAsBefore() {
    EXPECT_TRUE(ScreenCells() == screenBefore) << "the screen was not given back";
    EXPECT_EQ(sim::CursorColumn(), 10);
    EXPECT_EQ(sim::CursorRow(), 20);
    EXPECT_EQ(sim::CursorStart(), 6);
    EXPECT_EQ(sim::CursorEnd(), 7);
  }
};

uint16_t Ext(uint8_t scan) { return sim::Extended(scan); }
const uint16_t kEnter = sim::Key('\r');
const uint16_t kEsc = sim::Key(27);
const uint16_t kSpace = sim::Key(' ');

// OLD is added between the two files, yet the lists show folders ahead of files. 93OLD.DAT does
// not match the 94 masks and so must stay out of OLD's list.
void AddRosterFolders() {
  sim::AddFolder("C:\\SEASONS");
  sim::AddFile("C:\\SEASONS\\94AL.DAT", "al");
  sim::AddFolder("C:\\SEASONS\\OLD");
  sim::AddFile("C:\\SEASONS\\94NL.DAT", "nl");
  sim::AddFile("C:\\SEASONS\\OLD\\94OLD.DAT", "old");
  sim::AddFile("C:\\SEASONS\\OLD\\93OLD.DAT", "older");
  sim::SetCurrentDirectory("C:\\SEASONS");
}

TEST_F(PickFileRun, ChoosingAFile) {
  AddRosterFolders();
  // List: "..", OLD, 94AL.DAT, 94NL.DAT.
  Pick("94*.dat", {Ext(sim::kDown), Ext(sim::kDown), Ext(sim::kDown), kEnter});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(path, "C:\\SEASONS\\94NL.DAT");
  ExpectScreenAndCursorAsBefore();
}

TEST_F(PickFileRun, AFileWithoutExtensionIsChosenWithoutADot) {
  sim::AddFile("C:\\94", "no extension");
  sim::AddFile("C:\\94A.DAT", "a");
  Pick("94*.*", {kEnter});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(path, "C:\\94");
}

TEST_F(PickFileRun, AnEnteredFolderShowsItsFirstPage) {
  AddRosterFolders();
  AddNumberedFiles("C:\\SEASONS\\OLD\\", 12);
  Picker.RestoreScreen = 0;  // to see the last page drawn
  // In SEASONS: "..", OLD; in OLD: "..", F001.DAT to F012.DAT.
  Pick("F*.DAT", {Ext(sim::kDown), kEnter, kEsc});
  EXPECT_EQ(result, 1);
  // The title in the top border joins the entered folder and the mask of the request. The line
  // character after it shows that the title ends there.
  EXPECT_EQ(sim::TextAt(15, 5, 22), "C:\\SEASONS\\OLD\\F*.DAT\xC4");
  EXPECT_EQ(sim::TextAt(14, 6, 21), " ..             <DIR>");
  for (int x = 14; x <= 66; ++x) EXPECT_EQ(sim::AttrAt(x, 6), kHighlightAttr) << x;
  // Row 6 holds "..", so row y shows file y - 6: row 7 has F001.DAT and row 13 has F007.DAT. The
  // highlight was on the second entry in SEASONS and must be back on the first here.
  for (int y = 7; y <= 13; ++y) {
    EXPECT_EQ(sim::TextAt(15, y, 8), EntryName(y - 6)) << y;
    EXPECT_EQ(sim::AttrAt(15, y), kFileAttr) << y;
  }
}

TEST_F(PickFileRun, IntoASubfolderAndBackUp) {
  AddRosterFolders();
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int16_t result;
    const char* path;
  };
  const Case cases[] = {
      {"file in a subfolder", {Ext(sim::kDown), kEnter, Ext(sim::kDown), kEnter}, 0,
       "C:\\SEASONS\\OLD\\94OLD.DAT"},
      {"back up with ..", {Ext(sim::kDown), kEnter, kEnter, Ext(sim::kEnd), kEnter}, 0,
       "C:\\SEASONS\\94NL.DAT"},
      {"through the root", {kEnter, kEnter, Ext(sim::kEnd), kEnter}, 0, "C:\\SEASONS\\94NL.DAT"},
      {"cancel inside", {Ext(sim::kDown), kEnter, kEsc}, 1, ""},
  };
  // The rows share one machine, so each relies on the earlier browsing having left the current
  // directory at C:\SEASONS. In "through the root" the first Enter goes up by ".."; the root has
  // no "..", so the second Enter falls on SEASONS and goes back in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pick("94*.dat", c.keys);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(path, c.path);
    ExpectScreenAndCursorAsBefore();
    EXPECT_EQ(sim::ScriptLeft(), 0u);
  }
}

TEST_F(PickFileRun, DirectoriesToPick) {
  AddRosterFolders();
  sim::AddFolder("C:\\SEASONS\\OLD\\DEEP");
  sim::AddFolder("C:\\TOP");
  // With PickDirs set, Enter on a folder ends the call with that folder's path instead of listing
  // it. The final backslash is dropped except for a root; a file, as in the third row, is returned
  // as usual.
  Picker.PickDirs = 1;
  struct Case {
    const char* request;
    std::vector<uint16_t> keys;
    const char* path;
  };
  const Case cases[] = {
      {"94*.dat", {Ext(sim::kDown), kEnter}, "C:\\SEASONS\\OLD"},
      {"94*.dat", {kEnter}, "C:\\"},  // ".." of a first-level folder: the root, not "C:"
      {"94*.dat", {Ext(sim::kDown), Ext(sim::kDown), kEnter}, "C:\\SEASONS\\94AL.DAT"},
      {"C:\\SEASONS\\OLD\\*.*", {kEnter}, "C:\\SEASONS"},  // ".." two levels down
      {"\\TOP\\*.*", {kEnter}, "\\"},  // the root, not "" (the current directory)
      {"OLD\\*.*", {kEnter}, ""},        // ".." of a relative folder: the current one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Pick(c.request, c.keys);
    // An empty path can be a real choice, as in the last row, so the result and not the path tells
    // a choice from a cancel.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(path, c.path);
  }
}

TEST_F(PickFileRun, RelativeFoldersStayRelative) {
  AddRosterFolders();
  sim::AddFolder("C:\\OLD");  // the root's OLD, not to be confused with SEASONS\OLD
  // If the empty path were taken for the root, the first row would lead here: Down from SEASONS to
  // the root's OLD, Enter, Down past "..", and Enter on this file.
  sim::AddFile("C:\\OLD\\94ROOT.DAT", "elsewhere");
  sim::AddFile("C:\\94TOP.DAT", "top");
  const uint16_t down = Ext(sim::kDown), end = Ext(sim::kEnd);
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    const char* path;
  };
  // OLD\ lists "..", 94OLD.DAT; its ".." the current directory by the empty path:
  // "..", OLD, 94AL.DAT, 94NL.DAT; that one's ".." the root: SEASONS, OLD, 94TOP.DAT.
  const Case cases[] = {
      {"back into OLD", {kEnter, down, kEnter, down, kEnter}, "OLD\\94OLD.DAT"},
      {"up to the root", {kEnter, kEnter, end, kEnter}, "..\\94TOP.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pick("OLD\\94*.DAT", c.keys);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(path, c.path);
    ExpectScreenAndCursorAsBefore();
  }
}

TEST_F(PickFileRun, Cancelling) {
  AddRosterFolders();
  Pick("94*.dat", {Ext(sim::kDown), kEsc});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(path, "");
  ExpectScreenAndCursorAsBefore();

  // Two Downs reach the third entry, 94AL.DAT, which also shows that the ignored Esc did not move
  // the highlight.
  Picker.AllowEscape = 0;
  Pick("94*.dat", {kEsc, Ext(sim::kDown), Ext(sim::kDown), kEnter});  // Esc is ignored
  EXPECT_EQ(result, 0);
  EXPECT_EQ(path, "C:\\SEASONS\\94AL.DAT");
}

TEST_F(PickFileRun, NoRoomForTheSavedScreen) {
  struct Case {
    uint8_t fontRows;
    uint32_t budget;
  };
  // A row of 80 two-byte cells takes 160 bytes, so the first two budgets are one byte short of 25
  // and 50 rows. The third, 5000 bytes, would hold 25 rows but not the 8000 bytes of 50, and so
  // catches a save sized for 25 rows whatever the screen.
  const Case cases[] = {{0, 25 * 160 - 1}, {49, 50 * 160 - 1}, {49, 25 * 160 + 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    StartMachine();
    sim::SetFontRowsAnswer(c.fontRows);
    // Video is started again after the font answer is set, so that the row count follows it: 49
    // gives 50 rows.
    StartVideo();
    AddNumberedFiles("C:\\", 3);
    sim::SetCursor(10, 20);
    sim::SetCursorShapeRaw(6, 7);
    sim::SetHeapBudget(c.budget);
    sim::ResetCellWrites();
    Pick("*.DAT", {kEnter});
    EXPECT_EQ(result, 2);
    EXPECT_EQ(path, "");
    EXPECT_EQ(sim::CellWrites(), 0u);  // nothing drawn
    ExpectScreenAndCursorAsBefore();
    EXPECT_EQ(sim::ScriptLeft(), 1u);  // no key read
  }
}

TEST_F(PickFileRun, FiftyRowScreenSavedWhole) {
  sim::SetFontRowsAnswer(49);
  StartVideo();
  ASSERT_EQ(ScreenRows, 50);
  AddNumberedFiles("C:\\", 3);
  // SetUp fills just the first 25 rows. These cells give the lower half, where the window goes,
  // contents that a save of 25 rows would lose.
  for (int i = 25 * 80; i < 50 * 80; ++i)
    sim::SetCell(0xB800, static_cast<uint16_t>(i * 2), static_cast<uint16_t>(0x4E00 | 'z'));
  sim::SetHeapBudget(50 * 160 + 4 * sizeof(DirEntry));
  Picker.RowsPerPage = 23;
  Picker.TopRow = 40;  // the window lies on the lower half of the screen
  Pick("*.DAT", {kEnter});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(path, "C:\\F001.DAT");
  ExpectScreenAndCursorAsBefore();
}

TEST_F(PickFileRun, FirstListingShortOfMemory) {
  AddNumberedFiles("C:\\", 10);
  // The screen can be saved, but five nodes are too few for ten files. Unlike a shortage in a
  // folder entered later, this one ends the call.
  sim::SetHeapBudget(25 * 160 + 5 * sizeof(DirEntry));
  Pick("*.DAT", {kEnter});
  EXPECT_EQ(result, 2);
  EXPECT_EQ(path, "");
  ExpectScreenAndCursorAsBefore();
  EXPECT_EQ(sim::ScriptLeft(), 1u);  // the key loop never ran
}

TEST_F(PickFileRun, LaterListingShortOfMemoryGoesOnBrowsing) {
  // The root needs four nodes; the subfolder would need 21.
  sim::AddFolder("C:\\SUB");
  sim::AddFile("C:\\A.DAT", "a");
  sim::AddFile("C:\\B.DAT", "b");
  AddNumberedFiles("C:\\SUB\\", 20);
  // Eight nodes suffice for the subfolder's partial list only if the root's four are freed first;
  // otherwise four would be left, for ".." and F001 to F003.
  sim::SetHeapBudget(25 * 160 + 8 * sizeof(DirEntry));
  Picker.RestoreScreen = 0;
  Pick("*.DAT", {kEnter, Ext(sim::kEnd), Ext(sim::kUp), kEnter});
  EXPECT_EQ(result, 0);
  // ".." and F001 to F007 fit; End, Up: the last but one of the partial list.
  EXPECT_EQ(path, "C:\\SUB\\F006.DAT");
}

// The root has no "..", so with 95A.DAT outside the mask the list is empty. At the start of a call
// this shows a message and waits for a key before returning.
TEST_F(PickFileRun, NoEntriesAtTheStart) {
  sim::AddFile("C:\\95A.DAT", "other year");
  Picker.RestoreScreen = 0;  // to see the last thing drawn
  Pick("94*.dat", {sim::Key('x'), kEnter});
  EXPECT_EQ(result, 3);
  EXPECT_EQ(path, "");
  EXPECT_EQ(sim::ScriptLeft(), 1u);  // exactly one key read
  // Over the load's note, from column L + 1, in DirFg on FrameBg.
  EXPECT_EQ(sim::TextAt(14, 6, 32), "No files found.... press any key");
  for (int x = 14; x < 46; ++x) EXPECT_EQ(sim::AttrAt(x, 6), 0x1E) << x;
  EXPECT_EQ(sim::TextAt(46, 6, 1), " ");

  // With the screen given back, only the result tells.
  Picker.RestoreScreen = 1;
  Pick("94*.dat", {sim::Key('x')});
  EXPECT_EQ(result, 3);
  ExpectScreenAndCursorAsBefore();
}

TEST_F(PickFileRun, EmptyFolderEnteredLaterEndsAtOnce) {
  // The ".." of LOCKED\EMPTY is its read-only parent: not a plain directory, not listed.
  sim::AddFolder("C:\\LOCKED", 0x11);
  sim::AddFolder("C:\\LOCKED\\EMPTY");
  sim::SetCurrentDirectory("C:\\LOCKED");
  Picker.RestoreScreen = 0;
  // C:\LOCKED lists ".." and EMPTY, so Down and Enter go into EMPTY. The second Enter must stay
  // unread.
  Pick("94*.dat", {Ext(sim::kDown), kEnter, kEnter});
  EXPECT_EQ(result, 3);
  EXPECT_EQ(path, "");
  EXPECT_EQ(sim::ScriptLeft(), 1u);  // no key waited for
  EXPECT_EQ(sim::TextAt(14, 6, 20), " No files ...       ");
  EXPECT_EQ(sim::TextAt(15, 5, 18), "C:\\LOCKED\\EMPTY\\94");
}

// Without the current directory there is no folder to start from, so the call gives up before
// reading a key.
TEST_F(PickFileRun, CurrentDirectoryUnreadable) {
  AddNumberedFiles("C:\\", 3);
  sim::FailCurrentDirectory(true);
  sim::ResetCellWrites();
  Pick("*.DAT", {kEnter});
  EXPECT_EQ(result, 99);
  EXPECT_EQ(path, "");
  ExpectScreenAndCursorAsBefore();
  EXPECT_EQ(sim::ScriptLeft(), 1u);
}

TEST_F(PickFileRun, WindowStaysWithoutRestore) {
  AddNumberedFiles("C:\\", 3);
  Picker.RestoreScreen = 0;
  Pick("*.DAT", {Ext(sim::kDown), kEnter});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(path, "C:\\F002.DAT");
  // The frame's corner is at column 13, row 5, so entry n lies on row 5 + n and the chosen
  // F002.DAT on row 7, still highlighted.
  EXPECT_EQ(sim::CharAt(13, 5), 0xDA);
  EXPECT_EQ(sim::TextAt(15, 7, 8), "F002.DAT");
  EXPECT_EQ(sim::AttrAt(15, 7), kHighlightAttr);
  // The cursor still comes back.
  EXPECT_EQ(sim::CursorColumn(), 10);
  EXPECT_EQ(sim::CursorRow(), 20);
  EXPECT_EQ(sim::CursorStart(), 6);
  EXPECT_EQ(sim::CursorEnd(), 7);
}

TEST_F(PickFileRun, FormSwitchAndTheBriefStart) {
  AddNumberedFiles("C:\\", 12);
  // Space changes the form and keeps the highlight. The brief form has five entries to a row, so
  // Down adds 5 and Right adds 1; in the full form Down adds 1.
  Pick("*.DAT", {kSpace, Ext(sim::kDown), Ext(sim::kRight), kSpace, Ext(sim::kDown), kEnter});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(path, "C:\\F008.DAT");  // 1 -> 6 -> 7 in the brief form, then 8 in the full
  ExpectScreenAndCursorAsBefore();

  Picker.StartFull = 0;
  Pick("*.DAT", {Ext(sim::kDown), kEnter});
  EXPECT_EQ(path, "C:\\F006.DAT");
}

TEST_F(PickFileRun, ReverseOrder) {
  AddNumberedFiles("C:\\", 12);
  Picker.ListOrder = 0;
  Pick("*.DAT", {Ext(sim::kDown), kEnter});
  EXPECT_EQ(path, "C:\\F011.DAT");
}

TEST_F(PickFileRun, MouseGestures) {
  struct Case {
    const char* what;
    bool brief;
    // Button 1 chooses and 2 cancels. A step of 24 down moves the highlight one entry while 16
    // does not; in the brief form 40, 40 and -40 sideways go from entry 1 to 2, 3 and back to 2.
    std::vector<std::vector<int>> steps;  // dx, dy, buttons
    int16_t result;
    const char* path;
  };
  const Case cases[] = {
      {"down and the left button", false, {{0, 24, 0}, {0, 0, 1}}, 0, "C:\\F002.DAT"},
      {"down, down, up", false, {{0, 24, 0}, {0, 24, 0}, {0, -24, 0}, {0, 0, 1}}, 0,
       "C:\\F002.DAT"},
      {"a small drift is no move", false, {{0, 16, 0}, {20, 0, 0}, {0, 0, 1}}, 0, "C:\\F001.DAT"},
      {"right button cancels", false, {{0, 24, 0}, {0, 0, 2}}, 1, ""},
      {"sideways in the brief form", true, {{40, 0, 0}, {40, 0, 0}, {-40, 0, 0}, {0, 0, 1}}, 0,
       "C:\\F002.DAT"},
      {"sideways in the full form does nothing", false, {{40, 0, 0}, {0, 0, 1}}, 0,
       "C:\\F001.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartMachine();
    // The mouse is installed before StartKeys, so it is already there when input starts. StartFull
    // is set after StartPicker, so that call cannot override it.
    sim::SetMouseInstalled(true);
    StartKeys();
    StartPicker();
    AddNumberedFiles("C:\\", 12);
    sim::SetCursor(10, 20);
    sim::SetCursorShapeRaw(6, 7);
    Picker.StartFull = c.brief ? 0 : 1;
    for (const auto& s : c.steps) sim::MouseStep(s[0], s[1], static_cast<uint16_t>(s[2]));
    Pick("*.DAT");
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(path, c.path);
  }
}

class LongPaths : public ListFixture {};

TEST_F(LongPaths, NothingIsChosenOrEnteredThatDosWouldCut) {
  // DOS and the converter's file name take 79 characters of path: a longer file path
  // would name another file, a longer search path would list another pattern.
  enum Outcome { Chosen, Entered, Refused };
  struct Case {
    size_t base;  // length of the listed directory's path with its '\'
    const char* name;
    bool directory, pickDirs;
    Outcome outcome;
  };
  const Case cases[] = {
      {74, "A.DAT", false, false, Chosen},          // 79 characters
      {74, "AB.DAT", false, false, Refused},        // 80: the converter would keep 79
      {67, "12345678.DAT", false, false, Chosen},
      {68, "12345678.DAT", false, false, Refused},
      {72, "S", true, false, Entered},              // 74, and "*.DAT" makes 79
      {73, "S", true, false, Refused},              // its files could not be searched
      {74, "LONGNAME", true, false, Refused},       // 83
      {71, "ABCDEFGH", true, true, Chosen},         // returned without its '\': 79
      {72, "ABCDEFGH", true, true, Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " " << c.name);
    StartMachine();
    Picker.PickDirs = c.pickDirs ? 1 : 0;
    const std::string dir = AddFolderOfLength(c.base);
    if (c.directory) {
      sim::AddFolder(dir + c.name);
      sim::AddFile(dir + c.name + "\\IN.DAT", "x");
    } else {
      sim::AddFile(dir + c.name, "x");
    }
    // The state is cleared before its directory and mask are filled in, and RunningCall must be
    // set before the functions that take no state. SaveScreenState is paired with
    // RestoreScreenState at the end of the row.
    ClearPickerState(state);
    RunningCall = &state;
    state.DirPath = dir.c_str();
    state.FileMask = "*.DAT";
    SaveScreenState();
    ComputeGeometry(state);
    LoadDirectory();
    ASSERT_EQ(state.EntryCount, 2);  // ".." and the entry
    ASSERT_EQ(EntryFileName(2), c.name);

    Place(1, 2);
    sim::ResetCellWrites();
    // The return value tells whether the key ended the picking: true for a choice, false both when
    // a folder is entered and when the key is refused.
    const bool ended = HandlePickerKey(code::Enter);
    const std::string chosen = dir + c.name;
    switch (c.outcome) {
      case Chosen:
        EXPECT_TRUE(ended);
        EXPECT_EQ(state.ResultPath, chosen.c_str());
        break;
      case Entered:
        EXPECT_FALSE(ended);
        EXPECT_EQ(state.DirPath, (chosen + "\\").c_str());
        EXPECT_EQ(state.EntryCount, 2);
        EXPECT_EQ(EntryFileName(2), "IN.DAT");
        break;
      case Refused:
        EXPECT_FALSE(ended);
        EXPECT_EQ(state.DirPath, dir.c_str());
        EXPECT_TRUE(state.ResultPath.Empty());
        EXPECT_EQ(state.Current, 2);
        EXPECT_EQ(sim::CellWrites(), 0u);  // ignored: nothing redrawn
        break;
    }
    RestoreScreenState();
  }
}

}  // namespace
