// How the command names a Windows error, and what it checks of the folder it is given.
#include <gtest/gtest.h>

#include "platform/windows/command/launch_checks.h"
#include "platform/windows/win32.h"
#include "tests/windows/folder_fixture.h"

namespace {

// The common errors in the host program's words; any other in the system's, as one line
// without its full stop; the number only where the system has no words for it.
// Windows and wine word error 66 differently ("The network resource type is not
// correct." and "Bad device type."): either is the system's.
TEST(WindowsErrorText, CommonErrorsAsTheHostSaysThemTheRestInTheSystemsWords) {
  EXPECT_EQ(wincli::WindowsErrorText(ERROR_FILE_NOT_FOUND), "No such file or directory");
  EXPECT_EQ(wincli::WindowsErrorText(ERROR_ACCESS_DENIED), "Permission denied");
  std::string bad = wincli::WindowsErrorText(ERROR_BAD_DEV_TYPE);
  EXPECT_TRUE(bad == "The network resource type is not correct" || bad == "Bad device type") << bad;
  EXPECT_EQ(wincli::WindowsErrorText(0x20000001), "Windows error 536870913") << "an application's own code";
}

}  // namespace
