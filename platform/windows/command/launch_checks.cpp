#include "platform/windows/command/launch_checks.h"

#include "platform/windows/win32.h"

#include "platform/windows/folder/listing.h"

namespace wincli {

namespace {

// The system's own words for an error, as one line without its final full stop (the
// lines it goes into carry their own punctuation); its number when it has none.
std::string SystemMessage(uint32_t error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  for (wchar_t& c : message)
    if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
  while (!message.empty() && (message.back() == L' ' || message.back() == L'.')) message.pop_back();
  while (!message.empty() && message.front() == L' ') message.erase(0, 1);
  if (message.empty()) return "Windows error " + std::to_string(error);
  return winfolder::ToUtf8(message);
}

}  // namespace

std::string WindowsErrorText(uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "in use by another program";
    case ERROR_NOT_READY:
      return "the drive is not ready";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_DIRECTORY:
      return "not a folder";
    default:
      return SystemMessage(error);
  }
}

bool FolderUsable(const std::wstring& folder, std::string& why) {
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    why = WindowsErrorText(GetLastError());
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = "not a folder";
    return false;
  }
  // Listing it is what the picker will do first: try it now, while the answer is clear.
  std::wstring pattern = folder;
  while (!pattern.empty() && (pattern.back() == L'\\' || pattern.back() == L'/')) pattern.pop_back();
  pattern += L"\\*";
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return true;  // empty
    why = WindowsErrorText(error);
    return false;
  }
  FindClose(h);
  return true;
}

}  // namespace wincli
