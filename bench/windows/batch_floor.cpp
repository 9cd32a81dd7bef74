// What wine itself costs for the work of a batch, without nameconv's checks: every
// "*.DAT" of the folder read, its new text (two bytes swapped) written to a temporary
// file, flushed, and moved over it; or, with "read", only read; or, with "keep", also its
// old bytes kept first as an entry in the folder HISTORY (written to a part, flushed,
// moved to its name; the entry before it removed, so the folder keeps one). With "child"
// the work is done by a second process that this one starts and waits for, as the
// batch does.
//   batch_floor.exe FOLDER read|write|keep child|alone [HISTORY]
// Used by batch_wine_bench; prints nothing, exit code 0 when every file was done.
#include <windows.h>

#include <string>
#include <vector>

namespace {

bool ReadWhole(const std::wstring& path, std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char chunk[65536];
  DWORD n = 0;
  bool ok = true;
  bytes.clear();
  while ((ok = ReadFile(f, chunk, sizeof chunk, &n, nullptr) != 0) && n > 0) bytes.append(chunk, n);
  CloseHandle(f);
  return ok;
}

bool Replace(const std::wstring& path, std::string bytes) {
  if (bytes.size() > 10) std::swap(bytes[9], bytes[10]);
  std::wstring temporary = path + L".floor";
  HANDLE f = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size() &&
            FlushFileBuffers(f);
  CloseHandle(f);
  ok = ok && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temporary.c_str());
  return ok;
}

bool Keep(const std::wstring& history, const std::wstring& name, const std::string& bytes, std::wstring& last) {
  std::wstring entry = history + L"\\" + name.substr(name.find_last_of(L'\\') + 1) + L".nch";
  std::wstring part = entry + L".part";
  HANDLE f = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && FlushFileBuffers(f);
  CloseHandle(f);
  ok = ok && MoveFileExW(part.c_str(), entry.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!last.empty()) DeleteFileW(last.c_str());
  last = entry;
  return ok;
}

int Work(const std::wstring& folder, bool write, const std::wstring& history) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"\\*.DAT").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return 1;
  do names.push_back(folder + L"\\" + found.cFileName);
  while (FindNextFileW(h, &found));
  FindClose(h);
  int failed = 0;
  std::wstring last;
  for (const std::wstring& name : names) {
    std::string bytes;
    if (!ReadWhole(name, bytes) || (!history.empty() && !Keep(history, name, bytes, last)) ||
        (write && !Replace(name, bytes)))
      ++failed;
  }
  if (!last.empty()) DeleteFileW(last.c_str());
  return failed == 0 ? 0 : 1;
}

int InChild(const wchar_t* folder, const wchar_t* mode, const std::wstring& history) {
  wchar_t self[32768];
  DWORD n = GetModuleFileNameW(nullptr, self, 32768);
  std::wstring command = L"\"" + std::wstring(self, n) + L"\" \"" + folder + L"\" " + mode + L" alone";
  if (!history.empty()) command += L" \"" + history + L"\"";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION run{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &run)) return 1;
  CloseHandle(run.hThread);
  WaitForSingleObject(run.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(run.hProcess, &code);
  CloseHandle(run.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring mode = argv[2];
  bool child = argc > 3 && std::wstring(argv[3]) == L"child";
  std::wstring history = argc > 4 ? argv[4] : L"";
  if (mode == L"keep" && history.empty()) return 2;
  if (child) return InChild(argv[1], argv[2], history);
  return Work(argv[1], mode != L"read", mode == L"keep" ? history : L"");
}
