/*
 * Gives each test a temporary current folder and lets it see the same files from two sides,
 * through the machine's DOS calls and through the host's own. SetUp enters the folder and names
 * the state folder before host::StartFolder runs, and relative host paths mean the test's files
 * only until TearDown leaves. ReadDos and RewriteDos hand an open or write error back to the
 * caller, while Search and the stat helpers record a failed expectation and go on.
 */
#include "tests/host_folder/folder_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/host/host.h"

// Handle 1 and 2 writes reach the terminal half's standard output; none here.
void machine::WriteStandardOutput(const char*, uint16_t) {}

namespace folder_test {

std::vector<Listed> Search(const std::string& dosPath, uint8_t attribute) {
  std::vector<Listed> found;
  machine::SearchRecord r{};
  uint16_t e = machine::FindFirst(dosPath.c_str(), attribute, r);
  while (e == 0) {
    found.push_back({r.Name, r.Attribute, r.Size, r.Date, r.Time});
    e = machine::FindNext(r);
  }
  // A search that matches nothing gets its 18 from FindFirst. Any other code fails the test, yet
  // the entries found so far are still returned.
  EXPECT_EQ(e, 18) << "a search ends with 'no more files': " << dosPath;
  return found;
}

std::vector<std::string> SearchNames(const std::string& dosPath, uint8_t attribute) {
  std::vector<std::string> names;
  for (const Listed& l : Search(dosPath, attribute)) names.push_back(l.Name);
  return names;
}

void WriteHost(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A failed assertion leaves only this function; the calling test runs on without the file.
  ASSERT_TRUE(out) << path;
  out << content;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct stat StatHost(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

struct stat LstatHost(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::vector<std::string> HostNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  // readdir gives no fixed order, so sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadDos(const std::string& dosPath, uint16_t& error) {
  uint16_t h;
  error = machine::OpenFile(dosPath.c_str(), 0, h);
  if (error != 0) return {};
  std::string content;
  char buf[300];
  for (;;) {
    uint16_t done;
    uint16_t e = machine::ReadFile(h, buf, sizeof buf, done);
    EXPECT_EQ(e, 0);
    if (e != 0 || done == 0) break;
    content.append(buf, done);
  }
  EXPECT_EQ(machine::CloseFile(h), 0);
  return content;
}

uint16_t RewriteDos(const std::string& dosPath, const std::string& content) {
  uint16_t h;
  if (uint16_t e = machine::CreateFile(dosPath.c_str(), 0, h)) return e;
  // 300 bytes go out as 128, 128 and 44; empty content writes nothing and leaves the file as
  // CreateFile made it.
  for (size_t at = 0; at < content.size(); at += 128) {
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(128, content.size() - at));
    uint16_t done;
    if (uint16_t e = machine::WriteFile(h, content.data() + at, n, done)) return e;
    // A short write that reports no error still must not pass as 0.
    if (done != n) return 101;
  }
  return machine::CloseFile(h);
}

int RunShell(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  int status = pclose(p);
  // A shell killed by a signal gives 128 plus its number, so signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string BinaryFolder() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  std::string p = buf;
  return p.substr(0, p.rfind('/'));
}

void FolderTest::SetUp() {
  setenv("TZ", "UTC", 1);
  tzset();
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  previous_ = cwd;
  char tmpl[] = "/tmp/nameconv-folder-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  // The record of rewrites under way goes to a state folder of the test's own.
  char stateTmpl[] = "/tmp/nameconv-state-XXXXXX";
  ASSERT_NE(mkdtemp(stateTmpl), nullptr);
  state_ = stateTmpl;
  setenv("XDG_STATE_HOME", state_.c_str(), 1);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  host::StartFolder();
}

void FolderTest::TearDown() {
  host::StartFolder();  // closes what the test left open
  if (chdir(previous_.c_str()) != 0) return;
  std::string out;
  // chmod comes first because rm cannot empty a folder whose write or search permission a test
  // took away.
  RunShell("chmod -R u+rwx '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "' '" + state_ + "'", out);
}

}  // namespace folder_test
