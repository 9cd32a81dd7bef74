#include <string>
#include <vector>

#include "many_files.h"
#include "picker/entry_text.h"
#include "picker_fixture.h"

namespace {

class Scan : public ::testing::Test {
 protected:
  PickerState state;

  void SetUp() override { StartMachine(); }
  void TearDown() override {
    if (RunningCall == &state) FreeEntries(state);
    RunningCall = nullptr;
    EXPECT_EQ(sim::HeapBlocksInUse(), 0);
  }

  void Load(const char* dir, const char* mask) {
    ClearPickerState(state);
    RunningCall = &state;
    state.DirPath = dir;
    state.FileMask = mask;
    state.ForwardOrder = Picker.ListOrder == 1;
    ComputeGeometry(state);
    LoadDirectory();
  }

  // The names in list order (EntryAt), and the same list walked along its links.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (uint16_t n = 1; n <= state.EntryCount; ++n) {
      const Text<80> name = EntryFileName(n);
      names.emplace_back(name.Chars, name.Length);
    }
    return names;
  }

  std::vector<std::string> Linked() {
    std::vector<std::string> names;
    DirEntry* previous = nullptr;
    for (DirEntry* e = state.ListHead; e != nullptr && state.EntryCount > 0; e = e->NextEntry) {
      EXPECT_EQ(e->PrevEntry, previous);
      previous = e;
      std::string name(e->BaseName.Chars, e->BaseName.Length);
      if (!e->Extension.Empty()) name += "." + std::string(e->Extension.Chars, e->Extension.Length);
      names.push_back(name);
    }
    EXPECT_EQ(state.ListLast, previous);
    return names;
  }
};

void AddSeasonFolder() {
  sim::AddFolder("C:\\SEASONS");
  sim::AddFile("C:\\SEASONS\\94B.DAT", "b");
  sim::AddFolder("C:\\SEASONS\\OLD");
  sim::AddFile("C:\\SEASONS\\94A.DAT", "a");
  sim::AddFile("C:\\SEASONS\\95A.DAT", "other year");
  sim::AddFolder("C:\\SEASONS\\HIDDEN", 0x12);
  sim::AddFolder("C:\\SEASONS\\ARCHIVED", 0x30);
  sim::AddFolder("C:\\SEASONS\\NEW");
  sim::AddFile("C:\\SEASONS\\94", "no dot");
  sim::AddFile("C:\\SEASONS\\94SECRET.DAT", "h", 0x22);
  sim::AddFile("C:\\SEASONS\\94LOCKED.DAT", "r", 0x21);
}

TEST_F(Scan, DirectoriesFirstThenMatchingFilesInSearchOrder) {
  AddSeasonFolder();
  sim::SetSearchOrder("C:\\SEASONS", {"NEW", "94LOCKED.DAT", "94B.DAT", "HIDDEN", "94", "OLD",
                                      "ARCHIVED", "95A.DAT", "94SECRET.DAT", "94A.DAT"});
  Load("C:\\SEASONS\\", "94*.*");
  const std::vector<std::string> expected = {"..",  "NEW", "OLD", "94LOCKED.DAT",
                                             "94B.DAT", "94",  "94A.DAT"};
  EXPECT_EQ(Listed(), expected);
  EXPECT_EQ(Linked(), expected);
  EXPECT_EQ(state.EntryCount, expected.size());

  // A name without a dot is all base name; ".." keeps its dots.
  EXPECT_EQ(EntryAt(6)->BaseName, "94");
  EXPECT_TRUE(EntryAt(6)->Extension.Empty());
  EXPECT_EQ(EntryAt(1)->BaseName, "..");
  EXPECT_TRUE(EntryAt(1)->Extension.Empty());
  // The search record's details travel with the entry.
  const DirEntry* locked = EntryAt(4);
  EXPECT_EQ(locked->Attributes, 0x21);
  EXPECT_EQ(locked->FileSize, 1);
  EXPECT_EQ(locked->FileTime, (0x2A21u << 16) | 0x6000u);
}

TEST_F(Scan, ReverseOrderShowsTheLastReadFirst) {
  AddSeasonFolder();
  Picker.ListOrder = 2;
  Load("C:\\SEASONS\\", "94*.DAT");
  const std::vector<std::string> linked = Linked();
  std::vector<std::string> reversed(linked.rbegin(), linked.rend());
  EXPECT_EQ(Listed(), reversed);
  EXPECT_EQ(Listed().front(), "94LOCKED.DAT");
  EXPECT_EQ(Listed().back(), "..");
  EXPECT_EQ(EntryAt(0), EntryAt(1));
}

TEST_F(Scan, AttributeMaskAndDirectorySettings) {
  struct Case {
    const char* what;
    uint8_t attrMask, showDirs, pickDirs;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {"defaults", 0x31, 1, 0, {"..", "OLD", "NEW", "94B.DAT", "94A.DAT", "94LOCKED.DAT"}},
      {"no directory bit", 0x21, 1, 0, {"94B.DAT", "94A.DAT", "94LOCKED.DAT"}},
      {"directories off", 0x31, 0, 0, {"94B.DAT", "94A.DAT", "94LOCKED.DAT"}},
      {"directories to pick", 0x31, 0, 1,
       {"..", "OLD", "NEW", "94B.DAT", "94A.DAT", "94LOCKED.DAT"}},
      {"directories only", 0x10, 1, 0, {"..", "OLD", "NEW"}},
      {"hidden files too", 0x33, 1, 0,
       {"..", "OLD", "NEW", "94B.DAT", "94A.DAT", "94SECRET.DAT", "94LOCKED.DAT"}},
      {"volume bit dropped", 0xB9, 1, 0,
       {"..", "OLD", "NEW", "94B.DAT", "94A.DAT", "94LOCKED.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartMachine();
    AddSeasonFolder();
    Picker.AttrMask = c.attrMask;
    Picker.ShowDirs = c.showDirs;
    Picker.PickDirs = c.pickDirs;
    Load("C:\\SEASONS\\", "94*.DAT");
    EXPECT_EQ(Listed(), c.listed);
    FreeEntries(state);
  }
}

TEST_F(Scan, ReadingNoteThenNoFilesWrittenExactlyOverIt) {
  sim::AddFile("C:\\95A.DAT", "x");
  ClearPickerState(state);
  RunningCall = &state;
  state.DirPath = "C:\\";
  state.FileMask = "94*.DAT";
  ComputeGeometry(state);
  DrawPickerWindow();
  ScanDirectory(state.FileMask, 0x21);
  // Column L + 2 = 15, row H + 1 = 6, blinking white on black.
  EXPECT_EQ(sim::TextAt(15, 6, 13), "Reading files");
  for (int x = 15; x < 28; ++x) EXPECT_EQ(sim::AttrAt(x, 6), 0x8F) << x;
  EXPECT_EQ(sim::TextAt(14, 6, 1), " ");
  EXPECT_EQ(sim::TextAt(28, 6, 1), " ");

  FreeEntries(state);
  LoadDirectory();
  EXPECT_EQ(state.EntryCount, 0);
  EXPECT_EQ(sim::TextAt(14, 6, 53), " No files ... " + std::string(39, ' '));
  for (int x = 15; x < 28; ++x) EXPECT_EQ(sim::AttrAt(x, 6), kFileAttr) << x;
  // The directory pass made a head entry ready; it is the only block held.
  EXPECT_NE(state.ListHead, nullptr);
  EXPECT_EQ(sim::HeapBlocksInUse(), 1);
}

TEST_F(Scan, NothingToSearchShowsNoFilesAndHoldsNothing) {
  // A folder that does not exist: every search fails, no node is ever obtained.
  Load("C:\\GONE\\", "*.DAT");
  EXPECT_EQ(state.EntryCount, 0);
  EXPECT_EQ(sim::TextAt(15, 6, 13), "No files ... ");
  EXPECT_EQ(sim::HeapBlocksInUse(), 0);
}

TEST_F(Scan, HeapChecksComeBeforeEveryNode) {
  const uint32_t node = sizeof(DirEntry);
  AddNumberedFiles("C:\\", 10);
  struct Case {
    uint32_t budget;
    int listed;
    bool short_of_memory;
  };
  const Case cases[] = {
      {node - 1, 0, true},    // not even room for the head
      {node, 1, true},        // the directory pass's head takes the first file
      {3 * node, 3, true},
      {9 * node, 9, true},
      {10 * node, 10, false},  // the last node fits exactly: nothing is left out
      {11 * node, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    sim::SetHeapBudget(c.budget);
    OutOfMemory = false;
    Load("C:\\", "*.DAT");
    EXPECT_EQ(state.EntryCount, c.listed);
    EXPECT_EQ(OutOfMemory, c.short_of_memory);
    EXPECT_LE(sim::HeapInUse(), c.budget);
    FreeEntries(state);
  }
}

TEST_F(Scan, AFolderThatFillsTheHeapExactlyAfterItsDirectoriesKeepsItsFiles) {
  // The directory pass ends with one node free: the file pass still lists its one file.
  const uint32_t node = sizeof(DirEntry);
  sim::AddFolder("C:\\TOP");
  sim::AddFolder("C:\\TOP\\A");
  sim::AddFolder("C:\\TOP\\B");
  sim::AddFile("C:\\TOP\\ONLY.DAT", "x");
  sim::SetHeapBudget(4 * node);
  Load("C:\\TOP\\", "*.DAT");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"..", "A", "B", "ONLY.DAT"}));
  EXPECT_FALSE(OutOfMemory);
}

TEST_F(Scan, EachListingHasTheWholeHeapWhateverCameBefore) {
  // Folders of one entry less than the heap holds, exactly as many, and one more, each
  // listed after each: the earlier listing's shortage never cuts the next one.
  const uint32_t node = sizeof(DirEntry);
  constexpr int kHeld = 12;
  sim::SetHeapBudget(kHeld * node);
  const int sizes[] = {kHeld - 1, kHeld, kHeld + 1};  // entries, ".." counted
  for (int entries : sizes) {
    const std::string folder = "D" + std::to_string(entries);
    sim::AddFolder("C:\\" + folder);
    AddNumberedFiles("C:\\" + folder + "\\", entries - 1);
  }
  // The folder's first entries, as many as the heap holds, and the flag only when some
  // were left out.
  auto expectListed = [&](int entries) {
    const int listed = entries < kHeld ? entries : kHeld;
    ASSERT_EQ(state.EntryCount, listed) << ::testing::PrintToString(Listed());
    EXPECT_EQ(EntryFileName(1), "..");
    EXPECT_EQ(Listed().back(), EntryName(listed - 1));
    EXPECT_EQ(OutOfMemory, entries > kHeld);
  };
  auto folder = [](int entries) { return "C:\\D" + std::to_string(entries) + "\\"; };
  for (int from : sizes)
    for (int to : sizes) {
      SCOPED_TRACE(std::to_string(from) + " then " + std::to_string(to));
      Load(folder(from).c_str(), "*.DAT");
      expectListed(from);
      // Entering the next folder, as the key loop does.
      FreeEntries(state);
      state.DirPath = folder(to).c_str();
      LoadDirectory();
      expectListed(to);
      FreeEntries(state);
      EXPECT_EQ(sim::HeapBlocksInUse(), 0);
    }
}

TEST_F(Scan, ASearchPathTooLongForDosIsNotMadeCut) {
  // DOS takes 79 characters of path; cut, "94*.DAT" would become another pattern and
  // list names that do not match it ("94*" lists the file "94").
  struct Case {
    size_t dirLength;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {72, {"..", "SUB", "94A.DAT"}},  // 72 + 7 characters: both passes fit
      {73, {"..", "SUB"}},             // the file pass would be cut
      {76, {"..", "SUB"}},
      {77, {}},                        // so would the directory pass
      {80, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirLength);
    StartMachine();
    const std::string dir = AddFolderOfLength(c.dirLength);
    sim::AddFolder(dir + "SUB");
    sim::AddFile(dir + "94", "no extension");
    sim::AddFile(dir + "94A.DAT", "a roster");
    sim::AddFile(dir + "94A.DA", "not a roster");
    Load(dir.c_str(), "94*.DAT");
    EXPECT_EQ(Listed(), c.listed);
    FreeEntries(state);
  }
}

TEST_F(Scan, ListStopsAtTheLargestPosition) {
  // A list position is a 16-bit signed number; the count must not wrap past it.
  sim::SetHeapBudget(64u << 20);
  AddManyListedFiles("MANY", 32800);
  Load("C:\\MANY\\", "*.DAT");
  EXPECT_EQ(state.EntryCount, 32767);
  EXPECT_FALSE(OutOfMemory);
  EXPECT_EQ(sim::HeapBlocksInUse(), 32767);
  EXPECT_EQ(EntryFileName(2), "00000000.DAT");  // ".." comes first
}

TEST_F(Scan, FullListTakesNothingFromTheFilePass) {
  sim::SetHeapBudget(64u << 20);
  AddManyListedFiles("MANY", 32766, "", 0x10);  // with "..", the list is full
  sim::AddListedFile("C:\\MANY\\ROSTER.DAT", 10);
  Load("C:\\MANY\\", "*.DAT");
  EXPECT_EQ(state.EntryCount, 32767);
  EXPECT_TRUE(IsDirectory(state.ListLast->Attributes));
  EXPECT_EQ(sim::HeapBlocksInUse(), 32767);
}

}  // namespace
