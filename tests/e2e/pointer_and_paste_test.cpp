// Input that is not typed key by key: a click reported away from where the pointer was
// last seen, and pastes.
#include "tests/e2e/converter_session.h"

namespace {

using namespace e2e;

bool ScreenHas(const VtermScreen& screen, const std::string& text) {
  return screen.Dump().find(text) != std::string::npos;
}

// Motion to one place, then a press reported at another: the press is a movement of the
// pointer first, and a movement wins over the button. The highlight moves and nothing is
// chosen, whether the release comes with the press or a moment later.
TEST(PointerAndPaste, APressAwayFromTheLastMotionMovesAndChoosesNothing) {
  for (int heldMs : {0, 120, 400}) {
    SCOPED_TRACE(testing::Message() << "button held " << heldMs << " ms");
    Converter r;
    r.UpToThePicker();
    r.Session.MouseMove(40, 4);  // where the real pointer is
    r.Session.Pump(50);
    r.Session.MouseMove(40, 7);  // three rows down: one "moved down"
    ASSERT_TRUE(r.WaitHighlighted(2)) << r.Screen().Dump();
    r.Session.Pump(100);
    r.Session.MousePress(0, 40, 12);  // five rows further down
    r.Session.Pump(heldMs);
    r.Session.MouseRelease(0, 40, 12);
    ASSERT_TRUE(r.WaitHighlighted(3)) << r.Screen().Dump();
    r.Session.Pump(600);
    EXPECT_TRUE(r.Highlighted(3)) << r.Screen().Dump();
    EXPECT_FALSE(ScreenHas(r.Screen(), "has been converted")) << r.Screen().Dump();
    EXPECT_EQ(r.Text(15, 5, 11), "C:\\94*.dat\u2500") << "still in the picker";
    r.Session.Type("\x1b");
    r.EndAtTheExitPrompt();
    r.Folder.ExpectUntouched();
  }
}

// Bytes of every kind, the same on every run: control characters, Esc and broken
// sequences, UTF-8 and stray bytes above 7Fh; never the paste's end.
std::string RandomBytes(size_t count, unsigned seed) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes += static_cast<char>((seed >> 16) & 0xFF);
  }
  for (size_t at; (at = bytes.find("\x1b[201~")) != std::string::npos;) bytes.erase(at, 1);
  return bytes;
}

std::string Pasted(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }

// Text that would choose, cancel, toggle the form and click, and random bytes: pasted
// into the picker, none of it acts. Keys typed after the paste act as usual.
TEST(PointerAndPaste, APasteDoesNothingInThePicker) {
  const std::string pastes[] = {
      "see you\nthere\n",
      "see you\r\nthere\r\n",
      "\x1b \x1b[B\x1b[<0;40;12M\x1b[<0;40;12m\x1b[<2;40;12M\x03\x1a\r",
      RandomBytes(5000, 1),
  };
  for (const std::string& paste : pastes) {
    SCOPED_TRACE(testing::Message() << "paste of " << paste.size() << " bytes");
    Converter r;
    r.UpToThePicker();
    r.Session.Type(Pasted(paste));
    r.Session.Pump(500);
    EXPECT_FALSE(r.Session.Exited());
    EXPECT_EQ(r.Text(15, 5, 11), "C:\\94*.dat\u2500") << "neither chosen, cancelled nor toggled\n"
                                                      << r.Screen().Dump();
    EXPECT_TRUE(r.Highlighted(1)) << r.Screen().Dump();
    r.Session.Type("\x1b[B");
    ASSERT_TRUE(r.WaitHighlighted(2)) << "keys after the paste\n" << r.Screen().Dump();
    r.Session.Type("\x1b");
    r.EndAtTheExitPrompt();
    r.Folder.ExpectUntouched();
    r.ExpectTerminalGivenBack();
  }
}

// At the exit prompt a pasted line end does not end the program; Enter typed does.
TEST(PointerAndPaste, APasteDoesNothingAtTheExitPrompt) {
  for (const std::string& paste : {std::string("done\r\n\r"), "\x1b\r" + RandomBytes(3000, 2)}) {
    Converter r;
    r.UpToThePicker();
    r.Session.Type("\x1b[B\r");
    ASSERT_TRUE(r.Shows(7, kExitPrompt, 1)) << r.Screen().Dump();
    r.Session.Type(Pasted(paste));
    r.Session.Pump(500);
    EXPECT_FALSE(r.Session.Exited()) << r.Screen().Dump();
    r.EndAtTheExitPrompt();
    EXPECT_EQ(r.Folder.File("94ALPHA.DAT"), kConverted);
    r.ExpectTerminalGivenBack();
  }
}

// At the year field the printable characters of a paste are typed, and nothing else: a
// pasted Enter does not end the field, a pasted Esc or Ctrl-C does nothing.
TEST(PointerAndPaste, AtTheYearFieldOnlyThePastesPrintableCharactersAreTyped) {
  std::string noise = RandomBytes(2000, 3), unprintable;
  for (char c : noise)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) unprintable += c;
  Converter r;
  ASSERT_TRUE(r.Shows(3, kTitle3)) << r.Screen().Dump();
  r.Session.Type(Pasted("\r\x1b\x03\x1a" + unprintable + "9\r\n\x1b"));
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(1, 4, 1) == "9"; })) << r.Screen().Dump();
  r.Session.Pump(400);
  EXPECT_EQ(r.Text(1, 4, 3), "9 .") << "Enter was not typed\n" << r.Screen().Dump();
  EXPECT_FALSE(r.Session.Exited());
  r.Session.Type(Pasted("4"));
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
  r.ExpectTerminalGivenBack();
}

}  // namespace
