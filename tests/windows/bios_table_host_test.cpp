// The shared BIOS key table gives the pairs that the host's terminal decoder gives for
// the same keys, so that both builds read a key alike (and the decoder can take its
// table from platform/shared without a change of behaviour).
#include <gtest/gtest.h>

#include <string>

#include "platform/host/terminal/key_decoder.h"
#include "platform/shared/bios_keys.h"

namespace {

uint16_t Decode(const std::string& bytes) {
  terminal::InputEvent e;
  size_t used = terminal::DecodeInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true, e);
  EXPECT_EQ(used, bytes.size()) << "bytes of one key";
  return e.Kind == terminal::InputKind::Nothing ? 0 : e.Key;
}

TEST(SharedBiosTable, EverySingleByteAsTheHostDecoderReadsIt) {
  for (int b = 0; b < 0x80; ++b) {
    if (b == 0x1B) continue;  // Esc begins sequences; alone it is 011Bh on both
    EXPECT_EQ(Decode(std::string(1, static_cast<char>(b))), bios::AsciiKey(static_cast<uint8_t>(b))) << b;
  }
  EXPECT_EQ(Decode("\x1b"), bios::AsciiKey(0x1B));
}

TEST(SharedBiosTable, AltWithEveryCharacterAsTheHostDecoderReadsIt) {
  for (int b = 0x20; b < 0x7F; ++b) {
    if (b == '[' || b == 'O') continue;  // they begin sequences after Esc
    EXPECT_EQ(Decode(std::string("\x1b") + static_cast<char>(b)), bios::AltKey(static_cast<uint8_t>(b))) << b;
  }
  // Esc before Enter, Tab or Backspace: the terminal decoder reads Esc, and the other key
  // on its own, since a terminal sends Alt+Enter as it sends Esc typed before Enter. The
  // table's Alt pairs for these keys are what a Windows console's key records give.
  for (int b : {0x0D, 0x09, 0x08, 0x7F}) {
    const uint8_t bytes[] = {0x1B, static_cast<uint8_t>(b)};
    terminal::InputEvent e;
    EXPECT_EQ(terminal::DecodeInput(bytes, 2, true, e), 1u) << b;
    EXPECT_EQ(e.Key, bios::AsciiKey(0x1B)) << b;
  }
}

TEST(SharedBiosTable, NamedKeysWithEachModifierAsTheHostDecoderReadsThem) {
  using bios::NamedKey;
  const struct {
    const char* Sequence;  // "%d" stands for xterm's modifier parameter
    NamedKey Key;
  } keys[] = {
      {"\x1b[1;%dA", NamedKey::Up},    {"\x1b[1;%dB", NamedKey::Down},  {"\x1b[1;%dD", NamedKey::Left},
      {"\x1b[1;%dC", NamedKey::Right}, {"\x1b[1;%dH", NamedKey::Home},  {"\x1b[1;%dF", NamedKey::End},
      {"\x1b[5;%d~", NamedKey::PgUp},  {"\x1b[6;%d~", NamedKey::PgDn},  {"\x1b[2;%d~", NamedKey::Ins},
      {"\x1b[3;%d~", NamedKey::Del},   {"\x1b[1;%dE", NamedKey::Centre}, {"\x1b[1;%dP", NamedKey::F1},
      {"\x1b[1;%dQ", NamedKey::F2},    {"\x1b[1;%dR", NamedKey::F3},    {"\x1b[1;%dS", NamedKey::F4},
      {"\x1b[15;%d~", NamedKey::F5},   {"\x1b[17;%d~", NamedKey::F6},   {"\x1b[18;%d~", NamedKey::F7},
      {"\x1b[19;%d~", NamedKey::F8},   {"\x1b[20;%d~", NamedKey::F9},   {"\x1b[21;%d~", NamedKey::F10},
      {"\x1b[23;%d~", NamedKey::F11},  {"\x1b[24;%d~", NamedKey::F12},
  };
  for (const auto& k : keys) {
    for (unsigned mods = 0; mods < 8; ++mods) {  // Shift 1, Alt 2, Ctrl 4, as xterm counts them
      char sequence[32];
      snprintf(sequence, sizeof sequence, k.Sequence, static_cast<int>(mods + 1));
      uint16_t want = bios::NamedKeyPair(k.Key, mods);
      EXPECT_EQ(Decode(sequence), (want >> 8) ? want : 0) << sequence + 1;
    }
  }
}

}  // namespace
