#include "platform/windows/folder/state_folder.h"

#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/windows/folder/listing.h"

namespace winfolder {
namespace {

// The user of this process; empty when it cannot be told.
std::vector<char> UserSid() {
  std::vector<char> sid;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  DWORD n = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &n);
  std::vector<char> buffer(n);
  if (n > 0 && GetTokenInformation(token, TokenUser, buffer.data(), n, &n)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    sid.assign(static_cast<char*>(user), static_cast<char*>(user) + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                               FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

std::wstring LocalAppData() {
  wchar_t value[32768];
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", value, 32768);
  return n == 0 || n >= 32768 ? std::wstring() : std::wstring(value, n);
}

// A folder whose DACL, protected from its parent's, grants the user, SYSTEM and
// Administrators alone.
bool MakeFolder(const std::wstring& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                            SDDL_REVISION_1, &sd, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, sd, FALSE};
  bool made = CreateDirectoryW(path.c_str(), &attributes) || GetLastError() == ERROR_ALREADY_EXISTS;
  LocalFree(sd);
  return made;
}

}  // namespace

bool OnlyTheUserWrites(const std::wstring& folder, std::string& why) {
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = ToUtf8(folder) + " is not a folder";
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    why = ToUtf8(folder) + " is a link";
    return false;
  }
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    why = "the owner of " + ToUtf8(folder) + " cannot be told";
    return false;
  }
  std::vector<char> user = UserSid();
  bool ok = true;
  if (user.empty() || owner == nullptr || !EqualSid(owner, user.data())) {
    why = ToUtf8(folder) + " is not the user's own";
    ok = false;
  } else if (dacl == nullptr) {
    why = "anyone may write to " + ToUtf8(folder);  // no DACL: all access to everyone
    ok = false;
  }
  for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* head = static_cast<ACE_HEADER*>(ace);
    if (head->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;  // a denial takes nothing away from the user
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    PSID sid = &allowed->SidStart;
    if (!(allowed->Mask & kWriteRights)) continue;
    if (EqualSid(sid, user.data()) || IsWellKnown(sid, WinLocalSystemSid) ||
        IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinCreatorOwnerSid) ||
        IsWellKnown(sid, WinCreatorOwnerRightsSid))  // the owner, who is the user: as the folder is made
      continue;
    why = "others may write to " + ToUtf8(folder);
    ok = false;
  }
  LocalFree(sd);
  return ok;
}

namespace {

// Parts found usable, each held open (with the state folder) without sharing delete:
// while the run lasts neither can be renamed or removed, so the path stays the folder
// that was checked, and a batch checks it once, not once per file.
std::vector<std::wstring> usable;

HANDLE Pin(const std::wstring& folder) {
  return CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

std::wstring StateFolderPart(const wchar_t* part, bool make, std::string& why) {
  std::wstring base = LocalAppData();
  if (base.empty()) {
    why = "there is no %LOCALAPPDATA% to keep a state folder in";
    return L"";
  }
  std::wstring state = base + L"\\nameconv", folder = state + L"\\" + part;
  for (const std::wstring& u : usable)
    if (u == folder) return folder;
  std::vector<HANDLE> pins;
  auto fail = [&pins]() {
    for (HANDLE h : pins) CloseHandle(h);
    return std::wstring();
  };
  for (const std::wstring& f : {state, folder}) {
    if (make && GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES && !MakeFolder(f)) {
      why = ToUtf8(f) + " cannot be made";
      return fail();
    }
    if (GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES) {
      why = "there is no state folder (" + ToUtf8(f) + ")";
      return fail();
    }
    // Held before it is checked: what is checked is then what stays.
    HANDLE pin = Pin(f);
    if (pin != INVALID_HANDLE_VALUE) pins.push_back(pin);
    if (!OnlyTheUserWrites(f, why)) return fail();
  }
  if (pins.size() == 2) usable.push_back(folder);  // held until the run ends
  else fail();
  return folder;
}

}  // namespace winfolder
