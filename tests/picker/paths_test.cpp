/*
 * Table-driven checks of the picker's path handling: adding and stripping a backslash, going to
 * the parent, joining a name to a directory, splitting a request and reading the current
 * directory. The plain string helpers take the path as an argument. SubdirPath and SplitRequest
 * instead work on the PickerState that RunningCall points at, so their tests clear a local state,
 * point RunningCall at it and set it back to nullptr before the state goes out of scope.
 */
#include "picker/paths.h"

#include "picker_fixture.h"

namespace {

TEST(PickerPaths, BackslashesAndParent) {
  struct Case {
    const char* path;
    const char* added;
    const char* stripped;
    const char* parent;
  };
  const Case cases[] = {
      {"", "\\", "", "..\\"},  // the current directory's parent
      {"C:\\", "C:\\", "C:", ""},
      {"C:\\SUB", "C:\\SUB\\", "C:\\SUB", "C:\\"},
      {"C:\\SUB\\", "C:\\SUB\\", "C:\\SUB", "C:\\"},
      {"C:\\ONE\\TWO\\", "C:\\ONE\\TWO\\", "C:\\ONE\\TWO", "C:\\ONE\\"},
      {"NAME\\", "NAME\\", "NAME", ""},
      {"A\\\\", "A\\\\", "A\\", "A\\"},  // only one backslash is removed
      {"..\\", "..\\", "..", "..\\..\\"},
      {"OLD\\..\\", "OLD\\..\\", "OLD\\..", "OLD\\..\\..\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(AddBackslash(c.path), c.added);
    EXPECT_EQ(StripBackslash(c.path), c.stripped);
    // A parent that is not empty ends in a backslash, so a name can follow directly: "C:\SUB" and
    // "C:\SUB\" both give "C:\". A path ending in ".." gains another "..\", since dropping the
    // ".." would lead down instead of up.
    EXPECT_EQ(ParentDir(c.path), c.parent);
  }
}

TEST(PickerPaths, AddBackslashKeepsAFullPathAsItIs) {
  // Eighty characters fill the text and leave no room for a backslash, so the path must come back
  // whole and unchanged.
  const Text<80> full(std::string(80, 'X').c_str());
  EXPECT_EQ(AddBackslash(full), full);
}

TEST(PickerPaths, SubdirPathJoinsTheListedDirectoryAndTheName) {
  struct Case {
    const char* dir;
    const char* sub;
  };
  const Case cases[] = {
      {"C:\\ROSTERS\\", "C:\\ROSTERS\\OLD"},
      {"C:\\ROSTERS", "C:\\ROSTERS\\OLD"},
      {"C:\\", "C:\\OLD"},
      {"\\", "\\OLD"},
      {"SEASONS\\", "SEASONS\\OLD"},
      // The current directory's subfolder, not the root's.
      {"", "OLD"},
  };
  PickerState s;
  ClearPickerState(s);
  RunningCall = &s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    s.DirPath = c.dir;
    EXPECT_EQ(SubdirPath("OLD"), c.sub);
  }
  RunningCall = nullptr;
}

struct SplitCase {
  const char* request;
  const char* startDir;
  const char* mask;
  const char* dir;
};

TEST(PickerPaths, SplitRequest) {
  const SplitCase cases[] = {
      // the program's own request
      {"94*.dat", "C:\\SEASONS", "94*.dat", "C:\\SEASONS\\"},
      {"94*.dat", "C:\\", "94*.dat", "C:\\"},
      {"", "C:\\", "", "C:\\"},
      // a directory alone
      {"C:\\", "C:\\SEASONS", "*.*", "C:\\"},
      {"C:\\OLD\\", "C:\\SEASONS", "*.*", "C:\\OLD\\"},
      // a drive and a pattern: that drive's current directory
      {"a:94*.dat", "C:\\SEASONS", "94*.dat", "A:\\GAMES\\"},
      {"D:*.*", "C:\\SEASONS", "*.*", "D:\\"},
      // a drive that cannot tell its directory, or no drive at all
      {"B:94*.dat", "C:\\SEASONS", "94*.dat", "C:\\SEASONS\\"},
      {"Q:94*.dat", "C:\\SEASONS", "94*.dat", "C:\\SEASONS\\"},
      {"@:94*.dat", "C:\\SEASONS", "94*.dat", "C:\\SEASONS\\"},
      // a drive letter and colon alone: an empty mask
      {"A:", "C:\\", "", "A:\\GAMES\\"},
      // a directory and a pattern
      {"C:\\OLD\\94*.DAT", "C:\\", "94*.DAT", "C:\\OLD\\"},
      {"\\OLD\\94*.DAT", "C:\\", "94*.DAT", "\\OLD\\"},
      {"C:\\OLD\\ABCDEFGHIJKLMNOP", "C:\\", "ABCDEFGHIJKL", "C:\\OLD\\"},
      // a colon elsewhere: all of it (12 characters) as the mask, no directory
      {"94:ABCDEFGHIJKLMN", "C:\\", "94:ABCDEFGHI", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.request);
    // Each row gets a fresh machine on which A: is in GAMES, D: is in its root and B: cannot tell
    // its directory. "a:94*.dat" thus becomes "A:\GAMES\", while B: and the absent Q: fall back to
    // StartDir with a backslash added.
    StartMachine();
    sim::AddDrive('A', "GAMES");
    sim::AddDrive('B', "", false);
    sim::AddDrive('D', "");
    PickerState s;
    ClearPickerState(s);
    RunningCall = &s;
    s.Request = c.request;
    s.StartDir = c.startDir;
    SplitRequest();
    EXPECT_EQ(s.FileMask, c.mask);
    EXPECT_EQ(s.DirPath, c.dir);
    RunningCall = nullptr;
  }
}

TEST(PickerPaths, CurrentDirectoryOfTheCurrentDrive) {
  struct Case {
    const char* current;
    bool fails;
    bool readable;
    const char* read;
  };
  const Case cases[] = {
      {"C:\\", false, true, "C:\\"},
      {"C:\\SEASONS", false, true, "C:\\SEASONS"},
      {"C:\\SEASONS\\OLD", false, true, "C:\\SEASONS\\OLD"},
      {"C:\\", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    StartMachine();
    sim::AddFolder("C:\\SEASONS");
    sim::AddFolder("C:\\SEASONS\\OLD");
    sim::SetCurrentDirectory(c.current);
    sim::FailCurrentDirectory(c.fails);
    // The text starts with a value no row expects, so a read that leaves it untouched cannot pass
    // as a success.
    Text<80> path("unchanged");
    EXPECT_EQ(ReadDriveDirectory(0, 'C', path), c.readable);
    if (c.readable) {
      EXPECT_EQ(path, c.read);
    }
  }
}

}  // namespace
