// The input field on the sim console: what each type takes, echoes and returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/field.h"
#include "platform/console.h"
#include "platform/sim/sim.h"

namespace {

constexpr int kColumn = 3, kRow = 5;
constexpr uint8_t kStart = 0x17;   // grey on blue
constexpr uint8_t kTyping = 0x1F;  // colour 15, background kept
constexpr uint8_t kAfter = 0x1E;   // colour 14

using Keys = std::vector<uint16_t>;

// Turns each character into one plain key code, so "\r" and "\b" in a string become Enter and
// Backspace; extended keys have to be built with sim::Extended.
Keys K(const std::string& s) {
  Keys keys;
  for (char c : s) keys.push_back(sim::Key(c));
  return keys;
}
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Keys kEnter = {sim::Key('\r')};
const Keys kBs = {sim::Key('\b')};
const Keys kEsc = {sim::Key(27)};

struct FieldRun {
  bool returned = false;
  std::string text;
  std::string failure;
};

// Runs one ReadField call from a fresh sim, with the cursor at the field's first cell and the keys
// already queued. If the script runs out while the field still wants a key, the exception is
// caught and kept in failure, so callers can tell a waiting field from a finished one. The sim is
// not reset afterwards, which lets callers examine the screen, cursor and leftover keys.
FieldRun RunField(int16_t type, const Keys& keys) {
  sim::Reset();
  sim::FillScreen(' ', kStart);
  sim::SetCursor(kColumn, kRow);
  sim::SetIdlePollLimit(2000);
  StartConsole();
  sim::TypeKeys(keys);
  FieldRun run;
  try {
    sim::Run([&] {
      Text<25> t = ReadField(type);
      run.text.assign(t.Chars, t.Length);
      // Set last, so it stays false when ReadField is cut short by the exception.
      run.returned = true;
    });
  } catch (const sim::ScriptExhausted& e) {
    run.failure = e.what();
  }
  return run;
}

// 'F' for the typing colour, '.' for the colour in effect before the call.
std::string Colours(int column, int row, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    uint8_t a = sim::AttrAt(column + i, row);
    // An attribute that is neither of the two gives '?', which no expected string contains, so a
    // wrong colour fails the comparison.
    s += a == kTyping ? 'F' : a == kStart ? '.' : '?';
  }
  return s;
}

TEST(ReadFieldTest, EachTypeTakesEchoesAndReturns) {
  const uint16_t up = sim::Extended(sim::kUp), f1 = sim::Extended(sim::kF1);
  struct Case {
    const char* name;
    int16_t type;
    Keys keys;
    std::string result;
    std::string screen;   // from the field's first column, type + 1 cells
    std::string colours;
  };
  // The colours show which cells were ever typed into, even if erased since: "a", space,
  // Backspace, Enter in type 6 leaves one letter but two F cells. Enter counts nonblanks still
  // present: after "x ", two Backspaces leave none, so the first Enter is ignored and the one
  // after "y" ends the field. In type 5, " a b" fills four cells and returns "a b", because only
  // the result is trimmed, not the screen.
  const std::vector<Case> cases = {
      {"2: ends by itself", 2, K("94"), "94", "94.", "FF."},
      {"2: Enter at once", 2, kEnter, "", "  .", "..."},
      {"2: a space and Enter", 2, K(" ") + kEnter, "", "  .", "F.."},
      {"2: two spaces", 2, K("  "), "", "  .", "FF."},
      {"2: upper case, apostrophe", 2, K("a'"), "A'", "A'.", "FF."},
      {"2: dot", 2, K(".z"), ".Z", ".Z.", "FF."},
      {"2: one digit and Enter", 2, K("9") + kEnter, "9", "9 .", "F.."},
      {"2: other characters ignored", 2, K("-/*\t\x82\xe1,") + K("94"), "94", "94.", "FF."},
      {"2: extended keys read whole", 2,
       Keys{up, f1, sim::Extended('9'), sim::Extended('4'), sim::Extended('\r')} + K("12"), "12",
       "12.", "FF."},
      {"2: Backspace at the start", 2, kBs + kBs + K("94"), "94", "94.", "FF."},
      {"2: Backspace erases", 2, K("9") + kBs + K("56"), "56", "56.", "FF."},
      {"1: one character as typed", 1, kEnter + K("-x"), "x", "x.", "F."},
      {"1: space", 1, K(" "), "", " .", "F."},
      {"3: letters and digits only, no Enter", 3, K(" .'") + kEnter + K("aB7"), "aB7", "aB7.",
       "FFF."},
      {"4: digits only, no Enter", 4, K("a") + kEnter + K("Z1234"), "1234", "1234.", "FFFF."},
      {"5: Enter needs a nonblank", 5, kEnter + K(" ") + kEnter + K("a b") + kEnter, "a b",
       " a b .", "FFFF.."},
      {"5: ends by itself", 5, K("abcde"), "abcde", "abcde.", "FFFFF."},
      {"5: Backspace erases on screen", 5, K("abc") + kBs + kBs + K("Z") + kEnter, "aZ",
       "aZ   .", "FFF..."},
      {"6: an erased space keeps the count", 6, K("a ") + kBs + kEnter, "a", "a     .",
       "FF....."},
      {"6: erasing the last nonblank", 6, K("x ") + kBs + kBs + kEnter + K("y") + kEnter, "y",
       "y     .", "FF....."},
      {"7: inner spaces kept, ends trimmed", 7, K("  a  b "), "a  b", "  a  b .", "FFFFFFF."},
      {"25: full width", 25, K(std::string(25, 'w')), std::string(25, 'w'),
       std::string(25, 'w') + ".", std::string(25, 'F') + "."},
  };
  for (const auto& c : cases) {
    FieldRun run = RunField(c.type, c.keys);
    // An assertion, because the screen and cursor checks below mean nothing for a field that never
    // returned; it ends the whole test, so later cases do not run.
    ASSERT_TRUE(run.returned) << c.name << ": " << run.failure;
    EXPECT_EQ(run.text, c.result) << c.name;
    // The field is type cells wide and a dot stands right after it: type 2 starting at column 3
    // has its dot at column 5.
    const int cells = c.type + 1;
    EXPECT_EQ(sim::TextAt(kColumn, kRow, cells), c.screen) << c.name;
    EXPECT_EQ(Colours(kColumn, kRow, cells), c.colours) << c.name;
    EXPECT_EQ(sim::TextAt(kColumn + cells, kRow, 5), "     ") << c.name << ": nothing beyond";
    EXPECT_EQ(sim::CursorColumn(), 1) << c.name;
    EXPECT_EQ(sim::CursorRow(), kRow + 1) << c.name;
    EXPECT_EQ(ConsoleAttribute(), kAfter) << c.name;
    EXPECT_EQ(sim::ScriptLeft(), 0u) << c.name << ": every key was taken";
  }
}

TEST(ReadFieldTest, FieldsThatDoNotEndOnEnterKeepWaiting) {
  struct {
    int16_t type;
    // Types 1, 3 and 4 get fewer characters than their width, so nothing but Enter could end them;
    // type 5 does accept Enter, but here it holds only blanks.
    Keys keys;
  } cases[] = {{1, kEnter}, {3, K("ab") + kEnter}, {4, K("12") + kEnter}, {5, K("  ") + kEnter}};
  for (const auto& c : cases) {
    FieldRun run = RunField(c.type, c.keys);
    EXPECT_FALSE(run.returned) << "type " << c.type;
    EXPECT_FALSE(run.failure.empty()) << "type " << c.type << ": still waiting for a key";
  }
}

TEST(ReadFieldTest, EscLeavesAtOnceWithNothing) {
  FieldRun run = RunField(5, K("ab") + kEsc + K("cd"));
  ASSERT_TRUE(run.returned) << run.failure;
  // The characters typed before Esc are dropped from the result although they stay on the screen.
  EXPECT_EQ(run.text, "");
  EXPECT_EQ(sim::TextAt(kColumn, kRow, 6), "ab   .");
  EXPECT_EQ(sim::CursorColumn(), kColumn + 2) << "no line end: the cursor stays after ab";
  EXPECT_EQ(sim::CursorRow(), kRow);
  EXPECT_EQ(ConsoleAttribute(), kTyping) << "the colour stays 15";
  // The two left are c and d, so Esc itself was read but nothing after it.
  EXPECT_EQ(sim::ScriptLeft(), 2u) << "keys after Esc are not taken";
}

}  // namespace
