// Drive C: is the folder the program starts in, or the one it is given.
#include "platform/windows/win32.h"

#include <string>

#include "platform/windows/folder/dos_paths.h"
#include "platform/windows/folder/file_handles.h"
#include "platform/windows/folder/heap_budget.h"
#include "platform/windows/folder/link_trust.h"
#include "platform/windows/folder/listing.h"
#include "platform/windows/windows_backend.h"

// Makes a folder the root that stands for drive C:, after first resetting what the folder code
// held for the previous one. The root is set only once the resolved path proves to be a directory,
// so after a false return it is empty.
bool windows::StartFolder(const wchar_t* folder) {
  winfolder::CloseAllHandles();
  winfolder::LetGoOfFolders();
  winfolder::ForgetListings();
  winfolder::Root.clear();
  wchar_t full[32768];
  DWORD n = GetFullPathNameW(folder ? folder : L".", 32768, full, nullptr);
  // When the buffer is too small the call returns the size it needs, not zero.
  if (n == 0 || n >= 32768) return false;
  std::wstring root(full, n);
  while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  if (root.size() == 3 && root.back() == L'\\') root.pop_back();  // "X:\" gives "X:"
  // The backslash goes back on because Win32 reads a bare "X:" as that drive's current directory,
  // not its top.
  DWORD attributes = GetFileAttributesW((root + L"\\").c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  winfolder::Root = root;
  winfolder::SetHeapBudget(16u << 20);
  return true;
}
