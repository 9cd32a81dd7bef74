/*
 * Windows resolves the path in two calls, size first, then text.
 */
#include "platform/windows/command/full_path.h"

#include "platform/windows/win32.h"

namespace wincli {

std::wstring FullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  // Drops the null counted only by the first call: C:\a gives 5, then 4.
  full.resize(n);
  return full;
}

}  // namespace wincli
