// A real temporary folder as drive C: for the host folder's tests.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace folder_test {

struct Listed {
  std::string Name;
  uint8_t Attribute;
  uint32_t Size;
  uint16_t Date;
  uint16_t Time;
};

// What find first and find next return for a DOS path with wildcards.
std::vector<Listed> Search(const std::string& dosPath, uint8_t attribute);
std::vector<std::string> SearchNames(const std::string& dosPath, uint8_t attribute);

// Host files, by host path relative to the folder.
void WriteHost(const std::string& path, const std::string& content);
std::string ReadHost(const std::string& path);
struct stat StatHost(const std::string& path);
struct stat LstatHost(const std::string& path);
// Every name in a host folder, hidden ones included.
std::vector<std::string> HostNames(const std::string& path = ".");

// The whole file through OpenFile and ReadFile; sets error (0 when it opened).
std::string ReadDos(const std::string& dosPath, uint16_t& error);
// CreateFile, WriteFile of content in pieces of 128 bytes, CloseFile; the first error.
uint16_t RewriteDos(const std::string& dosPath, const std::string& content);

// Runs a shell command, returns its exit status and what it wrote.
int RunShell(const std::string& command, std::string& output);

// The folder of the test binary (the helper programs are built beside it).
std::string BinaryFolder();

// A fresh folder under /tmp, the current folder while the test runs, started as drive C:.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string root_;
  std::string state_;  // XDG_STATE_HOME while the test runs

 private:
  std::string previous_;
};

}  // namespace folder_test
