// Keys read as single codes: the fold of extended keys, dropped keys, click and hooks.
#include <gtest/gtest.h>

#include <vector>

#include "tests/screen/machine_setup.h"

namespace {

// Expected code of every scan code after a zero, 0 for a dropped key; written out by
// hand from the keyboard's layout, one row of sixteen scan codes per line.
const uint8_t kFolded[256] = {
    /* 00 */ 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   143,
    /* 10 */ 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 0,   0,   0,   0,   158, 159,
    /* 20 */ 160, 161, 162, 163, 164, 165, 166, 0,   0,   0,   0,   0,   172, 173, 174, 175,
    /* 30 */ 176, 177, 178, 0,   0,   0,   0,   0,   0,   0,   0,   187, 188, 189, 190, 191,
    /* 40 */ 192, 193, 194, 195, 196, 0,   0,   199, 200, 201, 0,   203, 0,   205, 0,   207,
    /* 50 */ 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223,
    /* 60 */ 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239,
    /* 70 */ 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,
    /* 80 */ 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 0,   0,   0,
    /* 90 */ 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* A0 */ 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* B0 */ 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* C0 */ 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* D0 */ 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* E0 */ 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    /* F0 */ 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
};

class Keys : public ::testing::Test {
 protected:
  void SetUp() override { StartPc(); }
  // Runs ReadKeyCode on the sim; a failure to end marks the test.
  uint8_t Read() {
    uint8_t code = 0;
    sim::RunResult run = sim::Run([&] { code = ReadKeyCode(); });
    EXPECT_FALSE(run.Ended);
    return code;
  }
};

int idleCalls = 0;
void CountIdle() { ++idleCalls; }

TEST_F(Keys, EveryScanCodeFoldsOrIsDropped) {
  for (int s = 0; s < 256; ++s) {
    SCOPED_TRACE(s);
    const uint8_t scan = static_cast<uint8_t>(s);
    uint8_t code = 0;
    EXPECT_EQ(FoldScanCode(scan, code), kFolded[s] != 0);
    if (kFolded[s] != 0) {
      EXPECT_EQ(code, kFolded[s]);
    }

    // Through the reader: a dropped key gives way to the key after it.
    sim::TypeKeys({sim::Extended(scan), sim::Key('z')});
    if (kFolded[s] != 0) {
      EXPECT_EQ(Read(), kFolded[s]);
      EXPECT_EQ(sim::ScriptLeft(), 1u);
    }
    EXPECT_EQ(Read(), 'z');
    EXPECT_EQ(sim::ScriptLeft(), 0u);
  }
}

TEST_F(Keys, NamedKeysAndCharacters) {
  struct {
    const char* Name;
    uint16_t BiosKey;
    uint8_t Code;
  } const cases[] = {
      {"Up", sim::Extended(0x48), 200},       {"Down", sim::Extended(0x50), 208},
      {"Left", sim::Extended(0x4B), 203},     {"Right", sim::Extended(0x4D), 205},
      {"Home", sim::Extended(0x47), 199},     {"End", sim::Extended(0x4F), 207},
      {"PgUp", sim::Extended(0x49), 201},     {"PgDn", sim::Extended(0x51), 209},
      {"Ctrl+Home", sim::Extended(0x77), 247}, {"Ctrl+End", sim::Extended(0x75), 245},
      {"F1", sim::Extended(0x3B), 187},       {"Shift+Tab", sim::Extended(0x0F), 143},
      {"Ctrl+F11", sim::Extended(0x89), 143}, {"Alt+Q", sim::Extended(0x10), 144},
      {"Ctrl+F12", sim::Extended(0x8A), 144}, {"Alt+9", sim::Extended(0x80), 134},
      {"Enter", 0x1C0D, 13},                  {"Esc", 0x011B, 27},
      {"Space", 0x3920, 32},                  {"Backspace", 0x0E08, 8},
      {"Alt+keypad 200", 0x00C8, 200},        {"Alt+keypad 133", 0x0085, 133},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    sim::TypeKey(c.BiosKey);
    EXPECT_EQ(Read(), c.Code);
  }
}

TEST_F(Keys, DroppedKeyReadsTheNextWithoutIdling) {
  for (bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
    StartPc({sim::Adapter::Vga, 3, 24, mouse});
    idleCalls = 0;
    IdleHook = CountIdle;
    // Ctrl+2 is a zero with scan code 3, then come two more dropped keys.
    sim::TypeKeys({sim::Extended(0x03), sim::Extended(0x4C), sim::Extended(0xF0), sim::Key('a')});
    EXPECT_EQ(Read(), 'a');
    EXPECT_EQ(idleCalls, 1);
  }
}

TEST_F(Keys, ClickAfterTheFirstReadOfEveryKey) {
  KeyClick = true;
  const uint64_t start = sim::Now();
  sim::TypeKey(sim::Key('a'));
  EXPECT_EQ(Read(), 'a');
  EXPECT_EQ(sim::Tones(), (std::vector<int>{1000, 50, 0}));
  EXPECT_GE(sim::Now() - start, 5u);

  // An extended key clicks once, a dropped one too before the next key's click.
  sim::TypeKeys({sim::Extended(0x48), sim::Extended(0x03), sim::Key('b')});
  EXPECT_EQ(Read(), 200);
  EXPECT_EQ(sim::Tones().size(), 6u);
  EXPECT_EQ(Read(), 'b');
  EXPECT_EQ(sim::Tones(), (std::vector<int>{1000, 50, 0, 1000, 50, 0, 1000, 50, 0, 1000, 50, 0}));
}

TEST_F(Keys, NoClickByDefault) {
  sim::TypeKeys({sim::Key('a'), sim::Extended(0x48)});
  EXPECT_EQ(Read(), 'a');
  EXPECT_EQ(Read(), 200);
  EXPECT_TRUE(sim::Tones().empty());
}

uint8_t hookSaw = 0;
void SwapAForB(uint8_t& code) {
  hookSaw = code;
  if (code == 'a') code = 'b';
}

TEST_F(Keys, AfterKeyHookMayChangeTheCode) {
  AfterKeyHook = SwapAForB;
  sim::TypeKeys({sim::Key('a'), sim::Extended(0x50)});
  EXPECT_EQ(Read(), 'b');
  EXPECT_EQ(hookSaw, 'a');
  EXPECT_EQ(Read(), 208);
  EXPECT_EQ(hookSaw, 208);
}

TEST_F(Keys, IdleHookOnEveryPassWithoutAMouse) {
  // The hook itself types the key on its fifth call: the wait ends in that pass.
  idleCalls = 0;
  IdleHook = [] {
    if (++idleCalls == 5) sim::TypeKey(sim::Key('q'));
  };
  EXPECT_EQ(Read(), 'q');
  EXPECT_EQ(idleCalls, 5);
}

TEST_F(Keys, StartKeysPutsTheSettingsBack) {
  IdleHook = CountIdle;
  AfterKeyHook = SwapAForB;
  KeyClick = true;
  StartKeys();
  idleCalls = 0;
  sim::TypeKey(sim::Key('a'));
  EXPECT_EQ(Read(), 'a');
  EXPECT_EQ(idleCalls, 0);
  EXPECT_TRUE(sim::Tones().empty());
}

TEST_F(Keys, CtrlBreakWhileWaitingEndsTheProgram) {
  sim::PressBreak();
  sim::TypeKey(sim::Key('a'));
  sim::RunResult run = sim::Run([] { ReadKeyCode(); });
  EXPECT_TRUE(run.Ended);
  EXPECT_EQ(run.ExitCode, 255);
}

}  // namespace
