/*
 * Makes an empty folder under the system's temporary path, has the program under test take it as
 * drive C:, and deletes it with its contents when the object dies. The other methods go straight
 * to Windows through Host, so a test can prepare files and check results without the drive code it
 * is testing. The drive is state of the whole process, so only one ScratchDrive should live at a
 * time.
 */
#include "tests/windows/folder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/windows/folder/listing.h"
#include "platform/windows/windows_backend.h"

namespace {

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      // Following ".." would climb out of the scratch folder and delete its neighbours.
      if (name == L"." || name == L"..") continue;
      std::wstring full = path + L"\\" + name;
      // A read-only file cannot be deleted, and tests set that attribute, so it is cleared first.
      // The folder test below still works because it reads the attributes saved in the search
      // record.
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(full);
      else DeleteFileW(full.c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

ScratchDrive::ScratchDrive() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static unsigned serial = 0;
  wchar_t name[80];
  // The process number keeps test programs running side by side apart, the serial the drives
  // within one process.
  swprintf(name, 80, L"nameconv-test-%lu-%u", GetCurrentProcessId(), ++serial);
  path_ = std::wstring(temp) + name;
  EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
  EXPECT_TRUE(windows::StartFolder(path_.c_str()));
}

ScratchDrive::~ScratchDrive() {
  windows::StartFolder(nullptr);  // lets go of every handle into the folder
  RemoveTree(path_);
}

std::wstring ScratchDrive::Host(const std::string& relative) const {
  std::wstring r = winfolder::ToWide(relative.data(), relative.size());
  std::replace(r.begin(), r.end(), L'/', L'\\');
  // "sub/a.dat" gives path_ + "\sub\a.dat"; an empty name gives the folder itself, which Names
  // uses by default.
  return r.empty() ? path_ : path_ + L"\\" + r;
}

void ScratchDrive::Write(const std::string& relative, const std::string& bytes) const {
  HANDLE f = CreateFileW(Host(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << relative;
  DWORD n;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(f);
}

std::string ScratchDrive::Read(const std::string& relative) const {
  HANDLE f = CreateFileW(Host(relative).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A marker, since an empty file already reads as "".
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string s;
  char buffer[4096];
  DWORD n;
  while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) s.append(buffer, n);
  CloseHandle(f);
  return s;
}

void ScratchDrive::Folder(const std::string& relative) const {
  ASSERT_TRUE(CreateDirectoryW(Host(relative).c_str(), nullptr)) << relative;
}

void ScratchDrive::SetAttributes(const std::string& relative, DWORD attributes) const {
  ASSERT_TRUE(SetFileAttributesW(Host(relative).c_str(), attributes)) << relative;
}

std::vector<std::string> ScratchDrive::Names(const std::string& relative) const {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((Host(relative) + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(winfolder::ToUtf8(name));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}
