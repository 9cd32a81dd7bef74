// GNU screen with its default "altscreen off" has no alternate screen: what the program
// leaves on it stays under the shell, unless the program clears it before it goes.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/converter_session.h"

namespace {

using namespace e2e;

TEST(ScreenWithoutAltscreen, IsLeftCleanAfterTheEnd) {
  if (access("/usr/bin/screen", X_OK) != 0) GTEST_SKIP() << "GNU screen is not installed";
  Season folder;
  char socketsName[] = "/tmp/nameconv-screen-XXXXXX";  // screen's own, outside the season
  const std::string sockets = mkdtemp(socketsName);
  WriteFile(folder.Path + "/screenrc", "altscreen off\nstartup_message off\nhardstatus off\n");
  WriteFile(folder.Path + "/after.sh",
            std::string(NAMECONV_BINARY) + "\nprintf 'ended %s\\n' $?\nsleep 30\n");
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = folder.Path;
  o.Environment = {"SCREENDIR=" + sockets, "SHELL=/bin/sh"};
  ASSERT_TRUE(s.Start("/usr/bin/screen", {"-c", folder.Path + "/screenrc", "-S", "nameconv-test",
                                          "/bin/sh", folder.Path + "/after.sh"},
                      o));
  auto has = [&](const std::string& text) { return s.Screen().Dump().find(text) != std::string::npos; };
  ASSERT_TRUE(s.WaitUntil([&] { return has(kTitle3); })) << s.Screen().Dump();
  s.Type("94");
  ASSERT_TRUE(s.WaitUntil([&] { return has("C:\\94*.dat"); })) << s.Screen().Dump();
  s.Type("\x1b[B");
  s.Pump(300);
  s.Type("\r");
  ASSERT_TRUE(s.WaitUntil([&] { return has(kExitPrompt); })) << s.Screen().Dump();
  s.Type("\r");
  ASSERT_TRUE(s.WaitUntil([&] { return has("ended 0"); })) << s.Screen().Dump();
  s.Pump(200);
  // The outcome line, said again on the restored terminal, at the top of a clean screen.
  EXPECT_EQ(s.Screen().Text(1, 1).substr(0, 47), "msg: File - C:\\94ALPHA.DAT - has been converted")
      << s.Screen().Dump();
  EXPECT_EQ(s.Screen().Text(1, 2).substr(0, 7), "ended 0") << s.Screen().Dump();
  for (const char* left : {kTitle1, kTitle3, kExitPrompt, "\u2500"})
    EXPECT_FALSE(has(left)) << "left on the screen: " << left << "\n" << s.Screen().Dump();
  EXPECT_EQ(folder.File("94ALPHA.DAT"), kConverted);
  (void)!system(("SCREENDIR='" + sockets + "' screen -S nameconv-test -X quit >/dev/null 2>&1; rm -rf '" +
                 sockets + "'")
                    .c_str());
}

}  // namespace
