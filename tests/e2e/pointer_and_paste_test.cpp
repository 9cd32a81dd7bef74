// Input that is not typed key by key: a click reported away from where the pointer was
// last seen, and pastes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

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

// Processor time the program has used so far, in clock ticks; -1 when it cannot be told.
long CpuTicks(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t at = stat.rfind(')');
  if (at == std::string::npos) return -1;
  std::istringstream fields(stat.substr(at + 2));
  std::string field;
  long user = -1, system = -1;
  for (int i = 3; fields >> field; ++i) {  // field 3 is the state
    if (i == 14) user = std::atol(field.c_str());
    if (i == 15) {
      system = std::atol(field.c_str());
      break;
    }
  }
  return user < 0 || system < 0 ? -1 : user + system;
}

// A paste's end cut short waits for the rest without spinning, and once it comes, keys
// are typed keys again.
TEST(PointerAndPaste, APasteEndCutShortWaitsQuietlyForTheRest) {
  Converter r;
  ASSERT_TRUE(r.Shows(3, kTitle3)) << r.Screen().Dump();
  r.Session.Type("\x1b[200~9\x1b[20");
  ASSERT_TRUE(r.Session.WaitUntil([&] { return r.Text(1, 4, 1) == "9"; })) << r.Screen().Dump();
  long before = CpuTicks(r.Session.Pid());
  if (before < 0) GTEST_SKIP() << "no /proc/PID/stat here";
  r.Session.Pump(1000);
  long used = CpuTicks(r.Session.Pid()) - before;
  std::printf("processor time over a second of a cut paste end: %ld ticks of %ld\n", used,
              sysconf(_SC_CLK_TCK));
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << "busy while it waited";
  r.Session.Type("1~\x1b[B");  // the end, then a key: the year field takes no Down
  r.Session.Pump(200);
  EXPECT_EQ(r.Text(1, 4, 3), "9 .") << r.Screen().Dump();
  r.Session.Type("4");
  ASSERT_TRUE(r.Shows(5, "C:\\94*.dat", 15)) << r.Screen().Dump();
  r.Session.Type("\x1b[B");
  ASSERT_TRUE(r.WaitHighlighted(2)) << "typed keys, not pasted ones\n" << r.Screen().Dump();
  r.Session.Type("\x1b");
  r.EndAtTheExitPrompt();
  r.Folder.ExpectUntouched();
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
