// The wine prefix: both test harnesses run a program under wine in the test process's
// own prefix, whatever HOME they give it; tools/wine-run's own folder checks run from
// tools/check-wine-run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/cli/run_program.h"
#include "tests/e2e/pty_session.h"

namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

TEST(WinePrefix, ProgramsTheHarnessesStartUnderWineUseTheTestProcesssPrefix) {
  const char* own = std::getenv("NAMECONV_WINEPREFIX");
  ASSERT_TRUE(own && own[0]) << "tools/wine-run gave this process no prefix";
  std::string command = "exec '" + std::string(WINE_RUN) + "' --prefix";

  ProgramRun run = RunCommandUnder({"/bin/sh", "-c", command}, {});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Trimmed(run.Out), own) << run.Err;

  PtySession session(25, 80);
  PtySession::Options o;
  ASSERT_TRUE(session.Start("/bin/sh", {"-c", command}, o));
  ASSERT_TRUE(session.WaitForExit(10000));
  EXPECT_EQ(Trimmed(session.Received()), own);
}

}  // namespace
