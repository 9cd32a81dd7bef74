/*
 * Checks the web backend without a page: key translation, DOS names for a folder, the mouse
 * pointer and the memory arena. BackendObtain and BackendRelease are defined here over one shared
 * arena, which a static object starts before main, so backend code that asks for memory finds it
 * ready. The name tests run the same lists through the web code and the host program's code and
 * compare the results. The pointer test is one long sequence, where the time of the last read, the
 * last cell and the press counts carry over from step to step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/folder/name_table.h"
#include "platform/shared/bios_keys.h"
#include "platform/web/arena.h"
#include "platform/web/browser_keys.h"
#include "platform/web/folder.h"
#include "platform/web/pointer.h"

// The backend's own memory, as the page's module has it: a fixed arena.
namespace {
alignas(8) uint8_t arenaBytes[1 << 20];
web::Arena arena;
// Declared after the arena and its bytes, since objects of one source file are initialised in the
// order they are written.
struct ArenaStart {
  ArenaStart() { web::StartArena(arena, arenaBytes, sizeof arenaBytes); }
} arenaStart;
}  // namespace

namespace web {
void* BackendObtain(uint32_t size) { return Obtain(arena, size); }
// The caller hands back the size it asked for; the arena test releases its blocks by size in the
// same way.
void BackendRelease(void* block, uint32_t size) { Release(arena, block, size); }
}  // namespace web

namespace {

using web::BrowserKey;
using web::KeyOutcome;

constexpr unsigned S = bios::kShift, A = bios::kAlt, C = bios::kCtrl;
// A named key travels as its number plus one, which leaves 0 to mean that no named key was
// pressed.
constexpr uint8_t Named(bios::NamedKey k) { return static_cast<uint8_t>(static_cast<unsigned>(k) + 1); }

// Pair has the scan code in its high byte and the character in its low byte: 0x1E61 is scan code
// 1Eh with 'a' (61h).
struct KeyCase {
  const char* What;
  BrowserKey Key;
  KeyOutcome Outcome;
  uint16_t Pair;
};

TEST(BrowserKeys, AsTheKeyboardBiosReportsThem) {
  using bios::NamedKey;
  // The fields of a key are the named key plus one, a control code such as 13 for Enter, the key's
  // own character, the character typed and the modifiers. For AltGr+Q the typed '@' decides:
  // 0x0340 has the scan code of the 2 key, not that of Q.
  const KeyCase cases[] = {
      {"9", {0, 0, '9', '9', 0}, KeyOutcome::Key, 0x0A39},
      {"a", {0, 0, 'A', 'a', 0}, KeyOutcome::Key, 0x1E61},
      {"Shift+a", {0, 0, 'A', 'A', S}, KeyOutcome::Key, 0x1E41},
      {"space", {0, 0, 0, ' ', 0}, KeyOutcome::Key, 0x3920},
      {"Enter", {0, 13, 0, 0, 0}, KeyOutcome::Key, 0x1C0D},
      {"Ctrl+Enter", {0, 13, 0, 0, C}, KeyOutcome::Key, 0x1C0A},
      {"Esc", {0, 27, 0, 0, 0}, KeyOutcome::Key, 0x011B},
      {"Tab", {0, 9, 0, 0, 0}, KeyOutcome::Key, 0x0F09},
      {"Shift+Tab", {0, 9, 0, 0, S}, KeyOutcome::Key, 0x0F00},
      {"Backspace", {0, 8, 0, 0, 0}, KeyOutcome::Key, 0x0E08},
      {"Ctrl+Backspace", {0, 8, 0, 0, C}, KeyOutcome::Key, 0x0E7F},
      {"Down", {Named(NamedKey::Down), 0, 0, 0, 0}, KeyOutcome::Key, 0x5000},
      {"PgDn", {Named(NamedKey::PgDn), 0, 0, 0, 0}, KeyOutcome::Key, 0x5100},
      {"Ctrl+Home", {Named(NamedKey::Home), 0, 0, 0, C}, KeyOutcome::Key, 0x7700},
      {"Ctrl+End", {Named(NamedKey::End), 0, 0, 0, C}, KeyOutcome::Key, 0x7500},
      {"Shift+F1", {Named(NamedKey::F1), 0, 0, 0, S}, KeyOutcome::Key, 0x5400},
      {"F12", {Named(NamedKey::F12), 0, 0, 0, 0}, KeyOutcome::Key, 0x8600},
      {"Alt+keypad 5: nothing on a PC", {Named(NamedKey::Centre), 0, 0, 0, A}, KeyOutcome::Nothing, 0},
      {"Ctrl+a", {0, 0, 'A', 'a', C}, KeyOutcome::Key, 0x1E01},
      {"Alt+x, whatever the layout types", {0, 0, 'X', 0x2248, A}, KeyOutcome::Key, 0x2D00},
      {"Alt+1", {0, 0, '1', '1', A}, KeyOutcome::Key, 0x7800},
      {"Alt+Esc", {0, 27, 0, 0, A}, KeyOutcome::Key, 0x0100},
      {"Ctrl+C", {0, 0, 'C', 'c', C}, KeyOutcome::Break, 0x2E03},
      {"Ctrl+Pause", {0xFF, 0, 0, 0, C}, KeyOutcome::Break, 0x2E03},
      {"AltGr+Q typing @", {0, 0, 'Q', '@', C | A}, KeyOutcome::Key, 0x0340},
      {"e acute as its code page 437 byte", {0, 0, 0, 0xE9, 0}, KeyOutcome::Key, 0x0082},
      {"a character code page 437 lacks", {0, 0, 0, 0x20AC, 0}, KeyOutcome::Nothing, 0},
      {"a modifier alone", {0, 0, 0, 0, S}, KeyOutcome::Nothing, 0},
  };
  for (const KeyCase& c : cases) {
    // Starts at a value no case expects, so a translation that left the pair unwritten would fail,
    // also where the outcome is Nothing and 0 is wanted.
    uint16_t pair = 0xFFFF;
    EXPECT_EQ(web::TranslateBrowserKey(c.Key, pair), c.Outcome) << c.What;
    EXPECT_EQ(pair, c.Pair) << c.What;
  }
}

// The DOS names the page gives a folder's entries are the host program's for the same names.
std::vector<std::pair<std::string, std::string>> WebNames(const std::vector<std::string>& names) {
  std::vector<web::ListedEntry> entries(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    entries[i] = web::ListedEntry{};
    // Points into the caller's string without copying it, so names must outlive entries; the
    // result below holds copies.
    entries[i].Host = names[i].data();
    entries[i].HostLength = static_cast<uint8_t>(names[i].size());
  }
  uint32_t count = static_cast<uint32_t>(entries.size());
  EXPECT_TRUE(web::AssignDosNames(entries.data(), count));
  // Filled in the order the entries have after the call, so comparing two results checks the order
  // of the list as well as the names.
  std::vector<std::pair<std::string, std::string>> out;
  for (uint32_t i = 0; i < count; ++i)
    out.emplace_back(entries[i].Dos.Chars, std::string(entries[i].Host, entries[i].HostLength));
  return out;
}

std::vector<std::pair<std::string, std::string>> HostNames(const std::vector<std::string>& names) {
  folder::NameTable table;
  for (const std::string& n : names) EXPECT_TRUE(folder::AddHostName(table, n.data(), n.size(), 0));
  EXPECT_TRUE(folder::AssignDosNames(table));
  std::vector<std::pair<std::string, std::string>> out;
  for (uint32_t i = 0; i < table.Count; ++i)
    out.emplace_back(table.Entries[i].Dos.Chars, folder::HostName(table, table.Entries[i]));
  // The strings in out are copies by now, so the table can go.
  folder::FreeNameTable(table);
  return out;
}

TEST(WebFolderNames, AreTheHostProgramsNames) {
  std::vector<std::string> many;
  // Fourteen names that differ only in their number, more than one digit from 1 to 9 can tell
  // apart once they are shortened.
  for (int i = 0; i < 14; ++i) many.push_back("Long Roster Name " + std::to_string(i) + ".dat");
  // Each list strains one rule: names that differ only in case, long names beside ones that
  // already look shortened, device names, odd dots and spaces, and UTF-8 letters outside ASCII.
  const std::vector<std::vector<std::string>> folders = {
      {"94EAST.DAT", "94 North Division.dat", "94west.dat", "ARCHIVE"},
      {"roster.DAT", "Roster.dat", "ROSTER.DAT"},
      {"LONGNA~1.DAT", "long name.dat", "longname.dat", "LONGNA~2.DAT"},
      {"CON", "nul.txt", "Aux.dat", "COM1", "lpt3.x", "CONSOLE.DAT"},
      {".hidden", "a.b.c.dat", "....", "x y.z", "trailing."},
      {"\xC3\x84rger.dat", "na\xC3\xAFve.dat", "\xC3\xA9t\xC3\xA9 94.dat"},
      many,
  };
  for (const std::vector<std::string>& names : folders) {
    std::vector<std::string> reversed(names.rbegin(), names.rend());  // the browser's order is its own
    EXPECT_EQ(WebNames(names), HostNames(names)) << names[0];
    // Compared with the host's result for the unreversed list: neither the names nor their order
    // may depend on how the entries arrived.
    EXPECT_EQ(WebNames(reversed), HostNames(names)) << names[0];
  }
}

TEST(WebPointer, MovesByTheCellsAndLatchesPressesWhileRead) {
  web::MouseDriver p;
  mouse_driver::ResetMouse(p, 25);
  EXPECT_EQ(p.X, 320);
  EXPECT_EQ(p.Y, 100);
  web::PointerOverCell(p, 70, 20);  // the first report only tells where the real pointer is
  EXPECT_EQ(p.X, 320);
  // A cell is 8 units each way: two columns left is 320 - 16 = 304, three rows down is 100 + 24 =
  // 124.
  web::PointerOverCell(p, 68, 23);
  EXPECT_EQ(p.X, 304);
  EXPECT_EQ(p.Y, 124);
  mouse_driver::PlaceMouse(p, 319, 103);
  web::PointerOverCell(p, 0, 0);  // far beyond the range: held at its edge
  EXPECT_EQ(p.X, 0);
  EXPECT_EQ(p.Y, 0);
  mouse_driver::ResetMouse(p, 50);
  // 50 rows of 8 units, counted from 0.
  EXPECT_EQ(p.MaxY, 399);

  // A click before the program reads the buttons is over; one while it reads shows once.
  web::PointerButton(p, 0, 0, 0, true, 100);
  web::PointerButton(p, 0, 0, 0, false, 150);
  // This read, though it finds nothing, is what makes the program count as reading, so the click
  // at 300 is latched.
  EXPECT_EQ(mouse_driver::ReadButtons(p, 200), 0);
  web::PointerButton(p, 0, 0, 1, true, 300);
  web::PointerButton(p, 0, 0, 1, false, 320);
  // Button n shows as bit n, so button 1 reads as 2 and button 2, the middle one, as 4. A
  // browser's own mouse events number the middle button 1.
  EXPECT_EQ(mouse_driver::ReadButtons(p, 400), 2);
  EXPECT_EQ(mouse_driver::ReadButtons(p, 450), 0);
  web::PointerButton(p, 0, 0, 0, true, 450 + mouse_driver::kReadingGapMs + 1);  // read long ago: not latched
  web::PointerButton(p, 0, 0, 0, false, 450 + mouse_driver::kReadingGapMs + 2);
  EXPECT_EQ(mouse_driver::ReadButtons(p, 450 + mouse_driver::kReadingGapMs + 3), 0);
  web::PointerButton(p, 0, 0, 3, true, 3000);  // a fourth button is none of the driver's
  web::PointerButton(p, 0, 0, 2, true, 3000);
  EXPECT_EQ(mouse_driver::ReadButtons(p, 3000), 4) << "the middle one";
  web::PointerButton(p, 0, 0, 2, false, 3000);
  // Presses are counted whether or not a read showed them: button 0 went down twice, and neither
  // click was seen. Taking a count clears it, hence the 0 at the end.
  EXPECT_EQ(mouse_driver::TakeMousePresses(p, 0), 2);
  EXPECT_EQ(mouse_driver::TakeMousePresses(p, 1), 1);
  EXPECT_EQ(mouse_driver::TakeMousePresses(p, 2), 1);
  EXPECT_EQ(mouse_driver::TakeMousePresses(p, 0), 0);

  // A button comes with its cell: a press away from the last movement moves the pointer
  // first, and once the reader has put it back the button held on is not the button.
  web::PointerOverCell(p, 40, 7);
  // Placing the pointer leaves the last reported cell at row 7, so the press at row 12 moves it by
  // 5 * 8, from 103 to 143.
  mouse_driver::PlaceMouse(p, 319, 103);
  web::PointerButton(p, 40, 12, 0, true, 3100);
  EXPECT_EQ(p.Y, 143);
  EXPECT_EQ(mouse_driver::ReadButtons(p, 3100), 1) << "read with the movement";
  mouse_driver::PlaceMouse(p, 319, 103);
  EXPECT_EQ(mouse_driver::ReadButtons(p, 3200), 0) << "held, put back";
}

TEST(WebArena, GivesBackOneRunOnceAllIsReleased) {
  alignas(8) static uint8_t bytes[4096];
  web::Arena a;
  web::StartArena(a, bytes, sizeof bytes);
  void* x = web::Obtain(a, 100);
  void* y = web::Obtain(a, 1);
  // Sizes are rounded up to 8 with nothing added per block: 104 + 8 + 3000 leaves 984 of the 4096
  // bytes, too few for the 2000 asked for next.
  void* z = web::Obtain(a, 3000);
  ASSERT_TRUE(x && y && z);
  EXPECT_EQ(web::Obtain(a, 2000), nullptr);
  EXPECT_EQ(web::LargestFree(a), 4096u - 104 - 8 - 3000);
  // The middle block goes first, while both its neighbours are in use, so the join has to happen
  // when x is released.
  web::Release(a, y, 1);
  web::Release(a, x, 100);
  // 112 is exactly 104 + 8: the request fits at x only if the two blocks have become one run.
  ASSERT_EQ(web::Obtain(a, 112), x) << "the two released blocks are one run again";
  web::Release(a, x, 112);
  // The last block lies between two free runs and has to join both: 112 + 3000 + 984 = 4096.
  web::Release(a, z, 3000);
  EXPECT_EQ(web::LargestFree(a), 4096u);
}

}  // namespace
