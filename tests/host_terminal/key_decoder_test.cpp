// The key decoder: what each terminal family sends for a key, and the BIOS pair it gives.
#include "platform/host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using terminal::DecodeInput;
using terminal::InputEvent;
using terminal::InputKind;
using terminal::MouseAction;

// Every event of a complete input, the terminal silent after it.
std::vector<InputEvent> DecodeAll(const std::string& s) {
  std::vector<InputEvent> events;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  size_t at = 0;
  while (at < s.size()) {
    InputEvent e;
    size_t used = DecodeInput(bytes + at, s.size() - at, true, e);
    if (used == 0 || used > s.size() - at) {
      ADD_FAILURE() << "decoder used " << used << " of " << s.size() - at << " bytes";
      break;
    }
    at += used;
    if (e.Kind != InputKind::Nothing) events.push_back(e);
  }
  return events;
}

// The BIOS pairs of the keys in an input; a break shows as its pair 2E03h too.
std::vector<uint16_t> Keys(const std::string& s) {
  std::vector<uint16_t> keys;
  for (const InputEvent& e : DecodeAll(s))
    if (e.Kind == InputKind::Key || e.Kind == InputKind::Break) keys.push_back(e.Key);
  return keys;
}

struct KeyCase {
  const char* Name;
  std::string Bytes;
  uint16_t Bios;  // 0: the key gives nothing
};

void ExpectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    std::vector<uint16_t> want;
    if (c.Bios != 0) want.push_back(c.Bios);
    EXPECT_EQ(Keys(c.Bytes), want) << c.Name;
    // Sent together with a key after it, a sequence must not swallow that key.
    want.push_back(0x1E61);
    EXPECT_EQ(Keys(c.Bytes + "a"), want) << c.Name << " followed by a";
  }
}

TEST(KeyDecoder, ControlAndPlainCharacters) {
  ExpectKeys({
      {"Enter", "\r", 0x1C0D},
      {"Ctrl+Enter (LF)", "\n", 0x1C0A},
      {"Tab", "\t", 0x0F09},
      {"Backspace as DEL", "\x7f", 0x0E08},
      {"Backspace as BS", "\b", 0x0E08},
      {"Ctrl+A", "\x01", 0x1E01},
      {"Ctrl+Z", "\x1a", 0x2C1A},
      {"Ctrl+S (flow control is off)", "\x13", 0x1F13},
      {"Ctrl+Space gives Ctrl+2", std::string(1, '\0'), 0x0300},
      {"Ctrl+backslash", "\x1c", 0x2B1C},
      {"Ctrl+]", "\x1d", 0x1B1D},
      {"Ctrl+6", "\x1e", 0x071E},
      {"Ctrl+minus", "\x1f", 0x0C1F},
      {"a", "a", 0x1E61},
      {"A", "A", 0x1E41},
      {"9", "9", 0x0A39},
      {"space", " ", 0x3920},
      {"period", ".", 0x342E},
      {"question mark", "?", 0x353F},
      {"tilde", "~", 0x297E},
  });
}

TEST(KeyDecoder, CtrlCIsABreakThatAlsoEndsAWaitForAKey) {
  auto events = DecodeAll("\x03");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Kind, InputKind::Break);
  EXPECT_EQ(events[0].Key, 0x2E03);
}

// xterm and the terminals that follow it: VTE (GNOME Terminal and others), tmux, screen.
TEST(KeyDecoder, XtermFamily) {
  ExpectKeys({
      {"Up", "\x1b[A", 0x4800},           {"Up in application mode", "\x1bOA", 0x4800},
      {"Down", "\x1b[B", 0x5000},         {"Right", "\x1b[C", 0x4D00},
      {"Left", "\x1b[D", 0x4B00},         {"Left in application mode", "\x1bOD", 0x4B00},
      {"Home", "\x1b[H", 0x4700},         {"Home (SS3)", "\x1bOH", 0x4700},
      {"Home (tmux, screen)", "\x1b[1~", 0x4700},
      {"End", "\x1b[F", 0x4F00},          {"End (SS3)", "\x1bOF", 0x4F00},
      {"End (tmux, screen)", "\x1b[4~", 0x4F00},
      {"Ins", "\x1b[2~", 0x5200},         {"Del", "\x1b[3~", 0x5300},
      {"PgUp", "\x1b[5~", 0x4900},        {"PgDn", "\x1b[6~", 0x5100},
      {"F1", "\x1bOP", 0x3B00},           {"F2", "\x1bOQ", 0x3C00},
      {"F3", "\x1bOR", 0x3D00},           {"F4", "\x1bOS", 0x3E00},
      {"F5", "\x1b[15~", 0x3F00},         {"F6", "\x1b[17~", 0x4000},
      {"F7", "\x1b[18~", 0x4100},         {"F8", "\x1b[19~", 0x4200},
      {"F9", "\x1b[20~", 0x4300},         {"F10", "\x1b[21~", 0x4400},
      {"F11", "\x1b[23~", 0x8500},        {"F12", "\x1b[24~", 0x8600},
      {"Shift+F1", "\x1b[1;2P", 0x5400},  {"Shift+F4", "\x1b[1;2S", 0x5700},
      {"Shift+F5", "\x1b[15;2~", 0x5800}, {"Shift+F10", "\x1b[21;2~", 0x5D00},
      {"Shift+F11", "\x1b[23;2~", 0x8700}, {"Shift+F12", "\x1b[24;2~", 0x8800},
      {"Ctrl+F1", "\x1b[1;5P", 0x5E00},   {"Ctrl+F10", "\x1b[21;5~", 0x6700},
      {"Ctrl+F11", "\x1b[23;5~", 0x8900}, {"Ctrl+F12", "\x1b[24;5~", 0x8A00},
      {"Alt+F1", "\x1b[1;3P", 0x6800},    {"Alt+F10", "\x1b[21;3~", 0x7100},
      {"Alt+F11", "\x1b[23;3~", 0x8B00},  {"Alt+F12", "\x1b[24;3~", 0x8C00},
      {"F1 in old VTE (SS3 with modifier)", "\x1bO2P", 0x5400},
      {"Ctrl+Left", "\x1b[1;5D", 0x7300}, {"Ctrl+Right", "\x1b[1;5C", 0x7400},
      {"Ctrl+Home", "\x1b[1;5H", 0x7700}, {"Ctrl+End", "\x1b[1;5F", 0x7500},
      {"Ctrl+PgUp", "\x1b[5;5~", 0x8400}, {"Ctrl+PgDn", "\x1b[6;5~", 0x7600},
      {"Ctrl+Up (enhanced only)", "\x1b[1;5A", 0x8D00},
      {"Ctrl+Down", "\x1b[1;5B", 0x9100},
      {"Shift+Up is Up", "\x1b[1;2A", 0x4800}, {"Shift+Del is Del", "\x1b[3;2~", 0x5300},
      {"Alt+Up", "\x1b[1;3A", 0x9800},    {"Meta+Up counts as Alt", "\x1b[1;9A", 0x9800},
      {"Alt+Home", "\x1b[1;3H", 0x9700},  {"Alt+PgDn", "\x1b[6;3~", 0xA100},
      {"Ctrl+Ins", "\x1b[2;5~", 0x9200},  {"Alt+Del", "\x1b[3;3~", 0xA300},
      {"Ctrl+Shift+Left is Ctrl+Left", "\x1b[1;6D", 0x7300},
      {"Ctrl+Alt+Right is Alt+Right", "\x1b[1;7C", 0x9D00},
      {"Shift+Tab", "\x1b[Z", 0x0F00},
      {"Alt+a", "\x1b" "a", 0x1E00},      {"Alt+A", "\x1b" "A", 0x1E00},
      {"Alt+q", "\x1bq", 0x1000},         {"Alt+p", "\x1bp", 0x1900},
      {"Alt+z", "\x1bz", 0x2C00},         {"Alt+m", "\x1bm", 0x3200},
      {"Alt+1", "\x1b" "1", 0x7800},      {"Alt+8", "\x1b" "8", 0x7F00},
      {"Alt+9", "\x1b" "9", 0x8000},      {"Alt+0", "\x1b" "0", 0x8100},
      {"Alt+minus", "\x1b-", 0x8200},     {"Alt+equals", "\x1b=", 0x8300},
      {"Alt+! (shifted 1)", "\x1b!", 0x7800},
      {"Alt+Space", "\x1b ", 0x3920},     {"Alt+comma", "\x1b,", 0x3300},
      {"Alt+` (xterm's meta sends escape)", "\x1b`", 0x2900},
      {"Alt+d (xterm's meta sends escape)", "\x1b" "d", 0x2000},
  });
}

TEST(KeyDecoder, RxvtFamily) {
  ExpectKeys({
      {"Shift+Up", "\x1b[a", 0x4800},     {"Shift+Left", "\x1b[d", 0x4B00},
      {"Ctrl+Up", "\x1bOa", 0x8D00},      {"Ctrl+Down", "\x1bOb", 0x9100},
      {"Ctrl+Right", "\x1bOc", 0x7400},   {"Ctrl+Left", "\x1bOd", 0x7300},
      {"Home", "\x1b[7~", 0x4700},        {"End", "\x1b[8~", 0x4F00},
      {"Shift+Home", "\x1b[7$", 0x4700},  {"Ctrl+Home", "\x1b[7^", 0x7700},
      {"Ctrl+End", "\x1b[8^", 0x7500},    {"Ctrl+PgUp", "\x1b[5^", 0x8400},
      {"Ctrl+PgDn", "\x1b[6^", 0x7600},   {"Shift+Ins", "\x1b[2$", 0x5200},
      {"Ctrl+Del", "\x1b[3^", 0x9300},
      {"F1", "\x1b[11~", 0x3B00},         {"F4", "\x1b[14~", 0x3E00},
      {"F5", "\x1b[15~", 0x3F00},         {"F10", "\x1b[21~", 0x4400},
      {"Shift+F1 (sent as F11)", "\x1b[23~", 0x8500},
      {"Shift+F3", "\x1b[25~", 0x5600},   {"Shift+F4", "\x1b[26~", 0x5700},
      {"Shift+F5", "\x1b[28~", 0x5800},   {"Shift+F6", "\x1b[29~", 0x5900},
      {"Shift+F7", "\x1b[31~", 0x5A00},   {"Shift+F10", "\x1b[34~", 0x5D00},
      {"Shift+F11", "\x1b[23$", 0x8700},  {"Shift+F12", "\x1b[24$", 0x8800},
      {"Ctrl+F1", "\x1b[11^", 0x5E00},    {"Ctrl+F5", "\x1b[15^", 0x6200},
      {"Ctrl+F11", "\x1b[23^", 0x8900},   {"Ctrl+F12", "\x1b[24^", 0x8A00},
      {"Ctrl+Shift+F2 is Ctrl+F2", "\x1b[12@", 0x5F00},
      {"Alt+Up", "\x1b\x1b[A", 0x9800},   {"Alt+F1", "\x1b\x1b[11~", 0x6800},
      {"Alt+Ctrl+Left", "\x1b\x1bOd", 0x9B00},
      {"Alt+F12", "\x1b\x1b[24~", 0x8C00},
      {"Shift+Tab", "\x1b[Z", 0x0F00},
      {"Alt+x", "\x1bx", 0x2D00},
  });
}

TEST(KeyDecoder, LinuxConsole) {
  ExpectKeys({
      {"F1", "\x1b[[A", 0x3B00},         {"F2", "\x1b[[B", 0x3C00},
      {"F5", "\x1b[[E", 0x3F00},         {"F6", "\x1b[17~", 0x4000},
      {"F12", "\x1b[24~", 0x8600},
      {"Shift+F2 (sent as F12)", "\x1b[24~", 0x8600},
      {"Shift+F3", "\x1b[25~", 0x5600},  {"Shift+F8", "\x1b[32~", 0x5B00},
      {"Home", "\x1b[1~", 0x4700},       {"End", "\x1b[4~", 0x4F00},
      {"Ins", "\x1b[2~", 0x5200},        {"Del", "\x1b[3~", 0x5300},
      {"PgUp", "\x1b[5~", 0x4900},       {"PgDn", "\x1b[6~", 0x5100},
      {"Up", "\x1b[A", 0x4800},          {"Left", "\x1b[D", 0x4B00},
      {"Alt+x", "\x1bx", 0x2D00},        {"Backspace", "\x7f", 0x0E08},
  });
}

// st sends Ctrl+End, Shift+End and Shift+Home as the screen edits ESC [ J, ESC [ K and
// ESC [ 2 J; its Ctrl+Home is ESC [ H, Home itself.
TEST(KeyDecoder, St) {
  ExpectKeys({
      {"Ctrl+End", "\x1b[J", 0x7500},   {"Shift+End is End", "\x1b[K", 0x4F00},
      {"Shift+Home is Home", "\x1b[2J", 0x4700},  {"Ctrl+Home is Home", "\x1b[H", 0x4700},
      {"Home", "\x1b[1~", 0x4700},      {"End", "\x1b[4~", 0x4F00},
      {"erase above is no key", "\x1b[1J", 0},
      {"erase line with a count is no key", "\x1b[2K", 0},
  });
}

// The keypad in application mode, as a program before this one may have left it: Enter
// and the digits still type what they show.
TEST(KeyDecoder, KeypadInApplicationMode) {
  ExpectKeys({
      {"keypad Enter", "\x1bOM", 0x1C0D}, {"keypad *", "\x1bOj", 0x372A},
      {"keypad +", "\x1bOk", 0x4E2B},     {"keypad ,", "\x1bOl", 0x332C},
      {"keypad -", "\x1bOm", 0x4A2D},     {"keypad .", "\x1bOn", 0x532E},
      {"keypad /", "\x1bOo", 0x352F},     {"keypad =", "\x1bOX", 0x0D3D},
      {"keypad 0", "\x1bOp", 0x5230},     {"keypad 1", "\x1bOq", 0x4F31},
      {"keypad 2", "\x1bOr", 0x5032},     {"keypad 3", "\x1bOs", 0x5133},
      {"keypad 4", "\x1bOt", 0x4B34},     {"keypad 5", "\x1bOu", 0x4C35},
      {"keypad 6", "\x1bOv", 0x4D36},     {"keypad 7", "\x1bOw", 0x4737},
      {"keypad 8", "\x1bOx", 0x4838},     {"keypad 9", "\x1bOy", 0x4939},
      {"keypad 5 with Ctrl is no key", "\x1bO5u", 0},
  });
}

// No typed character beyond ASCII reaches the program: every byte above 7Fh that the
// picker reads is a folded key or a mouse code ("\xe0" 85h would be a left click).
TEST(KeyDecoder, CharactersBeyondAsciiAreDroppedWhole) {
  ExpectKeys({
      {"a grave (85h, a left click)", "\xc3\xa0", 0},
      {"a diaeresis (84h, a right click)", "\xc3\xa4", 0},
      {"e acute (82h, a movement)", "\xc3\xa9", 0},
      {"a circumflex (83h, a movement)", "\xc3\xa2", 0},
      {"one half", "\xc2\xbd", 0},
      {"full block", "\xe2\x96\x88", 0},
      {"no-break space", "\xc2\xa0", 0},
      {"smiling face (byte 01h on the screen)", "\xe2\x98\xba", 0},
      {"house (byte 7Fh on the screen)", "\xe2\x8c\x82", 0},
      {"euro sign", "\xe2\x82\xac", 0},
      {"emoji", "\xf0\x9f\x98\x80", 0},
      {"Alt with a non-ASCII character", "\x1b\xc3\xa9", 0},
  });
  EXPECT_EQ(Keys("9\xc3\xa0" "4"), (std::vector<uint16_t>{0x0A39, 0x0534})) << "between digits";
}

TEST(KeyDecoder, BrokenAndUnknownInputIsDroppedWithoutTheKeyAfterIt) {
  ExpectKeys({
      {"unknown final", "\x1b[99;99;99z", 0},
      {"device attributes reply", "\x1b[?1;2c", 0},
      {"status reply", "\x1b[0n", 0},
      {"bracketed paste end outside a paste", "\x1b[201~", 0},
      {"cursor up with a count is no key", "\x1b[5A", 0},
      {"too many parameters", "\x1b[1;2;3;4;5;6;7;8;9;10~", 0},
      {"unknown tilde code", "\x1b[99~", 0},
      {"keypad 5 with Alt", "\x1b[1;3E", 0},
      {"intermediate byte", "\x1b[1 q", 0},
      {"stray continuation byte", "\x80", 0},
      {"invalid lead byte", "\xff", 0},
      {"overlong encoding", "\xc0\xaf", 0},
      {"surrogate", "\xed\xa0\x80", 0},
      {"Linux F-key prefix with a wrong letter", "\x1b[[Z", 0},
  });
  // A sequence cut by a control character loses only itself.
  EXPECT_EQ(Keys("\x1b[12\r"), (std::vector<uint16_t>{0x1C0D}));
  EXPECT_EQ(Keys("\x1b[1;5\x1b[A"), (std::vector<uint16_t>{0x4800}));
  EXPECT_EQ(Keys("\xc3" "b"), (std::vector<uint16_t>{0x3062}));  // truncated UTF-8, then b
  EXPECT_EQ(Keys("\xe2\x96" "\r"), (std::vector<uint16_t>{0x1C0D}));
  // Absurdly long parameters are still one sequence.
  EXPECT_EQ(Keys("\x1b[" + std::string(300, '1') + "~x"), (std::vector<uint16_t>{0x2D78}));
}

TEST(KeyDecoder, EscAloneWaitsForSilenceAndAltLetterDoesNot) {
  const uint8_t esc[] = {0x1B};
  InputEvent e;
  EXPECT_EQ(DecodeInput(esc, 1, false, e), 0u) << "an Esc may begin a sequence: wait";
  ASSERT_EQ(DecodeInput(esc, 1, true, e), 1u);
  EXPECT_EQ(e.Kind, InputKind::Key);
  EXPECT_EQ(e.Key, 0x011B);

  const uint8_t altX[] = {0x1B, 'x'};
  ASSERT_EQ(DecodeInput(altX, 2, false, e), 2u) << "Alt+x arrives whole";
  EXPECT_EQ(e.Key, 0x2D00);

  // Esc, a pause, then x: two keys.
  EXPECT_EQ(Keys("\x1b"), (std::vector<uint16_t>{0x011B}));
  EXPECT_EQ(Keys("x"), (std::vector<uint16_t>{0x2D78}));

  // Esc pressed twice: two Escs, not one Alt+Esc.
  EXPECT_EQ(Keys("\x1b\x1b"), (std::vector<uint16_t>{0x011B, 0x011B}));
  // Esc then Ctrl-C: the Esc, then the break.
  EXPECT_EQ(Keys("\x1b\x03"), (std::vector<uint16_t>{0x011B, 0x2E03}));

  // The introducers alone, after silence, are Alt with their letter.
  EXPECT_EQ(Keys("\x1b["), (std::vector<uint16_t>{0x1A00}));
  EXPECT_EQ(Keys("\x1bO"), (std::vector<uint16_t>{0x1800}));
  EXPECT_EQ(Keys("\x1bO\r"), (std::vector<uint16_t>{0x1800, 0x1C0D}));
}

// Bytes that came in one read, as the input pump takes them: what can be told at once is
// taken at once, the rest after the silence that follows.
std::vector<uint16_t> KeysOfOneRead(const std::string& s) {
  std::vector<uint16_t> keys;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  size_t at = 0;
  while (at < s.size()) {
    InputEvent e;
    size_t used = DecodeInput(bytes + at, s.size() - at, false, e);
    if (used == 0) used = DecodeInput(bytes + at, s.size() - at, true, e);
    if (used == 0) break;
    at += used;
    if (e.Kind == InputKind::Key || e.Kind == InputKind::Break) keys.push_back(e.Key);
  }
  return keys;
}

// Esc typed right before Enter, Esc, Tab, Backspace or a control character is two keys,
// even when both come in one read; Esc before a character is still Alt with it.
TEST(KeyDecoder, EscBeforeAControlKeyInOneReadIsTwoKeys) {
  const std::vector<std::pair<std::string, std::vector<uint16_t>>> cases = {
      {"\x1b\r", {0x011B, 0x1C0D}},          // Esc, Enter
      {"\x1b\x1b", {0x011B, 0x011B}},        // Esc, Esc
      {"\x1b\t", {0x011B, 0x0F09}},          // Esc, Tab
      {"\x1b\x7f", {0x011B, 0x0E08}},        // Esc, Backspace as DEL
      {"\x1b\b", {0x011B, 0x0E08}},          // Esc, Backspace as BS
      {"\x1b\n", {0x011B, 0x1C0A}},          // Esc, Ctrl+Enter
      {"\x1b\x01", {0x011B, 0x1E01}},        // Esc, Ctrl+A
      {"\x1b\x1b\r", {0x011B, 0x011B, 0x1C0D}},
      {"\x1b\r\x1b\r", {0x011B, 0x1C0D, 0x011B, 0x1C0D}},
      {"\x1bx", {0x2D00}},                   // Alt+X
      {"\x1b" "5", {0x7C00}},                // Alt+5
      {"\x1b ", {0x3920}},                   // Alt+Space
      {"\x1b\x1b[A", {0x9800}},              // rxvt's Alt+Up
  };
  for (const auto& [bytes, keys] : cases) {
    std::string shown;
    for (unsigned char c : bytes)
      shown += c < 0x20 || c == 0x7F ? "^" + std::to_string(c) : std::string(1, c);
    EXPECT_EQ(KeysOfOneRead(bytes), keys) << shown;
    EXPECT_EQ(Keys(bytes), keys) << shown << " (then silence)";
  }
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsDecodedWhole) {
  const std::vector<std::pair<std::string, uint16_t>> sequences = {
      {"\x1b[24;3~", 0x8C00}, {"\x1b[1;5D", 0x7300}, {"\x1bOP", 0x3B00},
      {"\x1b[[C", 0x3D00},    {"\x1b\x1b[A", 0x9800}, {"\xe2\x96\x88", 0},  // dropped, but whole
  };
  for (const auto& [bytes, bios] : sequences) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t have = 1; have < bytes.size(); ++have) {
      InputEvent e;
      EXPECT_EQ(DecodeInput(b, have, false, e), 0u)
          << "the first " << have << " bytes of a sequence wait for the rest";
    }
    InputEvent e;
    EXPECT_EQ(DecodeInput(b, bytes.size(), false, e), bytes.size());
    EXPECT_EQ(e.Key, bios);
  }
}

// The paste's start is an event of its own, whole only with its final byte; Alt before
// it, or a parameter more, makes it no start.
TEST(KeyDecoder, BracketedPasteStart) {
  auto events = DecodeAll("\x1b[200~a");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Kind, InputKind::PasteStart);
  EXPECT_EQ(events[1].Key, 0x1E61);
  const uint8_t cut[] = {0x1B, '[', '2', '0', '0'};
  InputEvent e;
  EXPECT_EQ(DecodeInput(cut, sizeof cut, false, e), 0u);
  for (const char* notStart : {"\x1b\x1b[200~", "\x1b[200;2~", "\x1b[20~"})
    for (const InputEvent& other : DecodeAll(notStart))
      EXPECT_NE(other.Kind, InputKind::PasteStart) << notStart + 1;
}

TEST(KeyDecoder, MouseReports) {
  struct MouseCase {
    const char* Name;
    std::string Bytes;
    MouseAction Action;
    uint8_t Button;
    uint16_t Column, Row;
  };
  auto x10 = [](int code, int column, int row) {
    return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + column) +
           static_cast<char>(32 + row);
  };
  const std::vector<MouseCase> cases = {
      {"SGR left press", "\x1b[<0;10;5M", MouseAction::Press, 0, 10, 5},
      {"SGR left release", "\x1b[<0;10;5m", MouseAction::Release, 0, 10, 5},
      {"SGR right press", "\x1b[<2;1;1M", MouseAction::Press, 2, 1, 1},
      {"SGR middle press", "\x1b[<1;3;4M", MouseAction::Press, 1, 3, 4},
      {"SGR motion, no button", "\x1b[<35;11;6M", MouseAction::Move, 3, 11, 6},
      {"SGR drag with the left button", "\x1b[<32;12;6M", MouseAction::Move, 0, 12, 6},
      {"SGR wheel up", "\x1b[<64;40;13M", MouseAction::WheelUp, 3, 40, 13},
      {"SGR wheel down", "\x1b[<65;40;13M", MouseAction::WheelDown, 3, 40, 13},
      {"SGR press with Ctrl held", "\x1b[<16;2;2M", MouseAction::Press, 0, 2, 2},
      {"SGR beyond column 223", "\x1b[<0;300;60M", MouseAction::Press, 0, 300, 60},
      {"X10 left press", x10(0, 10, 5), MouseAction::Press, 0, 10, 5},
      {"X10 release", x10(3, 10, 5), MouseAction::Release, 3, 10, 5},
      {"X10 motion", x10(35, 100, 40), MouseAction::Move, 3, 100, 40},
      {"X10 wheel down", x10(65, 5, 5), MouseAction::WheelDown, 3, 5, 5},
      {"rxvt decimal report", "\x1b[32;20;7M", MouseAction::Press, 0, 20, 7},
  };
  for (const MouseCase& c : cases) {
    auto events = DecodeAll(c.Bytes + "a");
    ASSERT_EQ(events.size(), 2u) << c.Name;
    EXPECT_EQ(events[0].Kind, InputKind::Mouse) << c.Name;
    EXPECT_EQ(events[0].Mouse.Action, c.Action) << c.Name;
    if (c.Action == MouseAction::Press || c.Action == MouseAction::Release ||
        c.Action == MouseAction::Move) {
      EXPECT_EQ(events[0].Mouse.Button, c.Button) << c.Name;
    }
    EXPECT_EQ(events[0].Mouse.Column, c.Column) << c.Name;
    EXPECT_EQ(events[0].Mouse.Row, c.Row) << c.Name;
    EXPECT_EQ(events[1].Key, 0x1E61) << c.Name << ": the key after the report";
  }
  // An old-style report cut short waits; with silence it is dropped.
  const std::string cut = "\x1b[M" " *";
  InputEvent e;
  EXPECT_EQ(DecodeInput(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), false, e), 0u);
  EXPECT_TRUE(Keys(cut).empty());
  // Extra buttons and a cell 0 are not reports of the driver's buttons.
  EXPECT_TRUE(DecodeAll("\x1b[<128;1;1M").empty());
  EXPECT_TRUE(DecodeAll("\x1b[<0;0;5M").empty());
}

}  // namespace
