// The folder contract against the host backend: a fresh folder under /tmp as drive C:,
// with a state folder of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/host/host.h"
#include "tests/folder_contract/folder_contract.h"
#include "tests/host_folder/folder_fixture.h"

namespace folder_contract {
namespace {

// Runs the shared contract suite on a real directory. The constructor makes two fresh folders,
// moves the process into one and points XDG_STATE_HOME at the other, so the bare names a case
// passes resolve inside the drive folder. Working directory and environment belong to the whole
// process, so two of these objects must not be alive at once. StartFolder runs only after both are
// set, and Restart calls it again to stand for the program's next start.
class HostDrive : public Drive {
 public:
  HostDrive() {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
    // Arrays, not string literals by pointer, because mkdtemp writes the chosen name over the X's;
    // root_ and state_ are copied after that.
    char root[] = "/tmp/nameconv-contract-XXXXXX", state[] = "/tmp/nameconv-contract-state-XXXXXX";
    EXPECT_NE(mkdtemp(root), nullptr);
    EXPECT_NE(mkdtemp(state), nullptr);
    root_ = root;
    state_ = state;
    setenv("XDG_STATE_HOME", state_.c_str(), 1);
    EXPECT_EQ(chdir(root_.c_str()), 0);
    host::StartFolder();
  }
  ~HostDrive() override {
    host::StartFolder();  // closes what a case left open
    std::string out;
    // The process has to leave the folder before it is deleted. The chmod comes first because rm
    // cannot empty a directory whose write or search permission a case took away.
    if (chdir(previous_.c_str()) == 0)
      folder_test::RunShell("chmod -R u+rwx '" + root_ + "'; rm -rf '" + root_ + "' '" + state_ + "'", out);
  }
  void Write(const std::string& name, const std::string& bytes) override {
    chmod(name.c_str(), 0644);  // as a user's editor may save a file that was read-only
    folder_test::WriteHost(name, bytes);
  }
  std::string Read(const std::string& name) override { return folder_test::ReadHost(name); }
  std::vector<std::string> Names() override { return folder_test::HostNames("."); }
  bool Link(const std::string& from, const std::string& to) override { return link(from.c_str(), to.c_str()) == 0; }
  void MakeReadOnly(const std::string& name) override { chmod(name.c_str(), 0444); }
  void Identity(const std::string& name, uint64_t& device, uint64_t& inode) override {
    struct stat st = folder_test::StatHost(name);
    device = st.st_dev;
    inode = st.st_ino;
  }
  std::string JournalOf(const std::string& name) override {
    // The name comes from the inode, so every hard link of a file leads to the same journal: inode
    // 255 gives .nameconv-ff.jnl. Sixteen hex digits at most make 30 characters, well within 64.
    char journal[64];
    std::snprintf(journal, sizeof journal, ".nameconv-%llx.jnl",
                  static_cast<unsigned long long>(folder_test::StatHost(name).st_ino));
    return journal;
  }
  std::string LeftoverLookalike() override { return ".nameconv-4242-1.tmp"; }
  void Restart() override { host::StartFolder(); }

 private:
  std::string previous_, root_, state_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Host, FolderContract, HostDrive);

}  // namespace folder_contract
