// The folder contract against the Windows backend, under wine: a scratch folder as drive C:.
#include "platform/windows/windows_backend.h"
#include "tests/folder_contract/folder_contract.h"
#include "tests/windows/folder_fixture.h"

namespace folder_contract {
namespace {

// Runs the same contract suite on the Windows backend, with ScratchDrive supplying the folder and
// turning the names used by the cases into full paths. File access goes through scratch_ or
// directly to the Win32 call on such a path, so nothing depends on the working directory. Restart
// hands the folder's path to StartFolder to stand for a new program start.
class WindowsDrive : public Drive {
 public:
  void Write(const std::string& name, const std::string& bytes) override {
    // As a user's editor may save a read-only file; a new one has no attributes to clear.
    SetFileAttributesW(scratch_.Host(name).c_str(), FILE_ATTRIBUTE_NORMAL);
    scratch_.Write(name, bytes);
  }
  std::string Read(const std::string& name) override { return scratch_.Read(name); }
  std::vector<std::string> Names() override { return scratch_.Names(); }
  bool Link(const std::string& from, const std::string& to) override {
    // CreateHardLinkW takes the new name first and the existing file second, the reverse of this
    // method's order.
    return CreateHardLinkW(scratch_.Host(to).c_str(), scratch_.Host(from).c_str(), nullptr) != 0;
  }
  void MakeReadOnly(const std::string& name) override { scratch_.SetAttributes(name, FILE_ATTRIBUTE_READONLY); }
  void Identity(const std::string& name, uint64_t& device, uint64_t& inode) override {
    // No access rights are asked for, since reading the identity needs none, and full sharing lets
    // it open beside other handles.
    HANDLE f = CreateFileW(scratch_.Host(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(f != INVALID_HANDLE_VALUE && GetFileInformationByHandle(f, &info)) << name;
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    device = info.dwVolumeSerialNumber;
    // The file index comes in two 32-bit halves; high 1 and low 2 give 0x100000002. The cast must
    // come before the shift, which would otherwise be wider than the type.
    inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  // Here the journal follows the file's name, not its identity, so two hard links have different
  // journal names.
  std::string JournalOf(const std::string& name) override { return name + ".ncj"; }
  std::string LeftoverLookalike() override { return "nameconv-4000000000-1.tmp"; }
  void Restart() override { windows::StartFolder(scratch_.Path().c_str()); }

 private:
  ScratchDrive scratch_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, FolderContract, WindowsDrive);

}  // namespace folder_contract
