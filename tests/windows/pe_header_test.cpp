// The PE header of nameconv.exe against its imports: the subsystem version names the
// oldest Windows that has every function it imports (older ones would start it and fail
// on a missing entry point).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

// Functions younger than 64-bit Windows XP (5.2) that a mingw-w64 program may import,
// with the version that brought them. Anything else is taken as older.
const std::map<std::string, int> kIntroducedIn = {
    {"GetTickCount64", 600}, {"AcquireSRWLockExclusive", 600}, {"ReleaseSRWLockExclusive", 600},
    {"AcquireSRWLockShared", 600}, {"ReleaseSRWLockShared", 600}, {"InitializeSRWLock", 600},
    {"InitializeConditionVariable", 600}, {"SleepConditionVariableCS", 600},
    {"SleepConditionVariableSRW", 600}, {"WakeConditionVariable", 600}, {"WakeAllConditionVariable", 600},
    {"InitOnceExecuteOnce", 600}, {"CompareStringOrdinal", 600}, {"CompareStringEx", 600},
    {"LCMapStringEx", 600}, {"GetLocaleInfoEx", 600}, {"CreateSymbolicLinkW", 600},
    {"GetFinalPathNameByHandleW", 600}, {"GetFileInformationByHandleEx", 600},
    {"SetFileInformationByHandle", 600}, {"CancelIoEx", 600}, {"CreateEventExW", 600},
    {"QueryFullProcessImageNameW", 600}, {"TryAcquireSRWLockExclusive", 601},
    {"TryAcquireSRWLockShared", 601}, {"CreateFile2", 602}, {"GetSystemTimePreciseAsFileTime", 602},
    {"WaitOnAddress", 602}, {"WakeByAddressSingle", 602}, {"SetThreadDescription", 1000},
};

TEST(PeHeader, SubsystemVersionIsTheOldestWindowsTheImportsAllow) {
  if (access(NAMECONV_EXE, F_OK) != 0) GTEST_SKIP() << "no " << NAMECONV_EXE << " (build the windows preset first)";
  std::string objdump;
  for (const char* tool : {"x86_64-w64-mingw32-objdump", "objdump"})
    if (!Output(std::string("command -v ") + tool).empty()) {
      objdump = tool;
      break;
    }
  if (objdump.empty()) GTEST_SKIP() << "no objdump (binutils-mingw-w64 or binutils)";
  std::istringstream dump(Output(objdump + " -p '" + NAMECONV_EXE + "'"));
  int major = -1, minor = -1, needed = 502;
  std::set<std::string> imported;
  bool inImports = false;
  for (std::string line; std::getline(dump, line);) {
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    if (first == "MajorSubsystemVersion") major = std::stoi(second);
    if (first == "MinorSubsystemVersion") minor = std::stoi(second);
    if (first == "DLL" && second == "Name:") inImports = true;
    // An import: "<hint-name address> <hint> <name>".
    if (inImports && !third.empty() && words.peek() == EOF &&
        first.find_first_not_of("0123456789abcdef") == std::string::npos &&
        second.find_first_not_of("0123456789") == std::string::npos)
      imported.insert(third);
  }
  ASSERT_GE(major, 0) << "no subsystem version in the header";
  ASSERT_TRUE(imported.count("GetStdHandle")) << "the imports were not read";
  std::string newest;
  for (const std::string& name : imported) {
    auto at = kIntroducedIn.find(name);
    if (at != kIntroducedIn.end() && at->second > needed) {
      needed = at->second;
      newest = name;
    }
  }
  EXPECT_EQ(major * 100 + minor, needed) << "the newest import: " << (newest.empty() ? "none" : newest);
}

}  // namespace
