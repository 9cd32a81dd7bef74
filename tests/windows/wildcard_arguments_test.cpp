// FILE arguments with '*' and '?' expanded by the program, as Windows programs expand
// their own: the rule on a table of names, then real folders.
#include <gtest/gtest.h>

#include "platform/windows/command/wildcard_arguments.h"
#include "platform/windows/folder/listing.h"
#include "tests/windows/folder_fixture.h"

namespace {

TEST(WildcardMatches, StarAndQuestionMarkInEitherCase) {
  const struct {
    const wchar_t* Pattern;
    const wchar_t* Name;
    bool Matches;
  } cases[] = {
      {L"94*.dat", L"94ALPHA.DAT", true},
      {L"94*.dat", L"94.dat", true},           // '*' may match nothing
      {L"94*.dat", L"94east.data", false},     // not by a short name's extension
      {L"94*.dat", L"95ALPHA.DAT", false},
      {L"94*.dat", L"94ALPHA.DAT.BAK", false},
      {L"9?ALPHA.DAT", L"94alpha.dat", true},
      {L"9?ALPHA.DAT", L"9ALPHA.DAT", false},  // '?' is one character
      {L"*a*a*", L"banana", true},             // backtracking over several stars
      {L"*a*a*x", L"banana", false},
      {L"*", L"LEAGUE", true},
      {L"*.*", L"LEAGUE", true},               // as on Windows: every name
      {L"94*.*", L"94NOTES", true},
      {L"*.", L"LEAGUE", true},                // only names without an extension
      {L"*.", L"94ALPHA.DAT", false},
      {L"\u00E9t\u00E9*", L"\u00C9T\u00C9.DAT", true},  // beyond ASCII too
  };
  for (const auto& c : cases)
    EXPECT_EQ(wincli::WildcardMatches(c.Pattern, c.Name), c.Matches)
        << winfolder::ToUtf8(c.Pattern) << " " << winfolder::ToUtf8(c.Name);
}

TEST(WildcardArguments, ExpandedInTheFolderTypedInNameOrderOrLeftAsTyped) {
  ScratchDrive d;
  for (const char* name : {"94bravo.dat", "94CHARLIE.DAT", "94ALPHA.DAT", "94east.data", "95OTHER.DAT", "LEAGUE/94SUB.DAT"}) {
    if (std::string(name) == "LEAGUE/94SUB.DAT") d.Folder("LEAGUE");
    d.Write(name, "A01 0412  Quillbury, T\r\n");
  }
  d.Write("desktop.ini", "[.ShellClassInfo]\r\n");
  d.SetAttributes("desktop.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  d.Write("94HIDDEN.DAT", "A01 0412  Quillbury, T\r\n");
  d.SetAttributes("94HIDDEN.DAT", FILE_ATTRIBUTE_HIDDEN);
  const std::wstring root = d.Path() + L"\\";
  const struct {
    std::wstring Argument;
    std::vector<std::wstring> Expanded;
  } cases[] = {
      // Name order with letters in either case alike: "bravo" before "CHARLIE".
      {root + L"94*.dat", {root + L"94ALPHA.DAT", root + L"94bravo.dat", root + L"94CHARLIE.DAT"}},
      {root + L"9?OTHER.DAT", {root + L"95OTHER.DAT"}},
      {root + L"*", {root + L"94ALPHA.DAT", root + L"94bravo.dat", root + L"94CHARLIE.DAT", root + L"94east.data",
                     root + L"95OTHER.DAT", root + L"LEAGUE"}},
      {d.Path() + L"/LEAGUE/*.DAT", {d.Path() + L"/LEAGUE/94SUB.DAT"}},  // the folder part as typed
      {root + L"96*.dat", {root + L"96*.dat"}},                          // no match: as typed
      {root + L"9?HIDDEN.DAT", {root + L"9?HIDDEN.DAT"}},                // hidden files are not taken
      {root + L"NOSUCH\\*.dat", {root + L"NOSUCH\\*.dat"}},
      {root + L"L*\\94SUB.DAT", {root + L"L*\\94SUB.DAT"}},  // only the last part is expanded
      {root + L"94ALPHA.DAT", {root + L"94ALPHA.DAT"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wincli::ExpandWildcardArgument(c.Argument), c.Expanded) << winfolder::ToUtf8(c.Argument);

  // Relative to the current folder, as typed at a prompt there.
  wchar_t was[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, was);
  ASSERT_TRUE(SetCurrentDirectoryW(d.Path().c_str()));
  EXPECT_EQ(wincli::ExpandWildcardArgument(L"94*.DAT"),
            (std::vector<std::wstring>{L"94ALPHA.DAT", L"94bravo.dat", L"94CHARLIE.DAT"}));
  EXPECT_EQ(wincli::ExpandWildcardArgument(L"league\\9?sub.dat"), (std::vector<std::wstring>{L"league\\94SUB.DAT"}));
  SetCurrentDirectoryW(was);
}

}  // namespace
