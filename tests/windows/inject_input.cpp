// Puts input records into the console of a running program, as the console would put
// them there for a real mouse or keyboard: wine's console in a terminal does not pass
// the terminal's mouse reports on, so the end-to-end tests give the mouse this way.
// Usage: inject_input PROGRAM-PATH RECORD...   where RECORD is one of
//   move:COLUMN:ROW   press:COLUMN:ROW:BUTTONS   key:VK:CHARACTER   (cells 0-based;
//   BUTTONS the console's bits: 1 left, 2 right, 0 all up)
// or "cursor", which prints the cursor of the console's active screen buffer as
// "cursor SIZE VISIBLE" (as GetConsoleCursorInfo gives them) instead.
// The program is found by the full path of its executable, so that tests running side
// by side each reach their own.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

DWORD FindProgram(const std::wstring& path) {
  HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (processes == INVALID_HANDLE_VALUE) return 0;
  DWORD found = 0;
  PROCESSENTRY32W p;
  p.dwSize = sizeof p;
  for (BOOL more = Process32FirstW(processes, &p); more && !found; more = Process32NextW(processes, &p)) {
    if (p.th32ProcessID == GetCurrentProcessId()) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, p.th32ProcessID);
    if (!process) continue;
    wchar_t image[MAX_PATH * 4];
    DWORD size = sizeof image / sizeof image[0];
    if (QueryFullProcessImageNameW(process, 0, image, &size) && _wcsicmp(image, path.c_str()) == 0)
      found = p.th32ProcessID;
    CloseHandle(process);
  }
  CloseHandle(processes);
  return found;
}

bool Parse(const char* text, INPUT_RECORD& r) {
  ZeroMemory(&r, sizeof r);
  int a = 0, b = 0, c = 0;
  if (sscanf(text, "move:%d:%d", &a, &b) == 2) {
    r.EventType = MOUSE_EVENT;
    r.Event.MouseEvent.dwMousePosition = COORD{static_cast<SHORT>(a), static_cast<SHORT>(b)};
    r.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
    return true;
  }
  if (sscanf(text, "press:%d:%d:%d", &a, &b, &c) == 3) {
    r.EventType = MOUSE_EVENT;
    r.Event.MouseEvent.dwMousePosition = COORD{static_cast<SHORT>(a), static_cast<SHORT>(b)};
    r.Event.MouseEvent.dwButtonState = static_cast<DWORD>(c);
    return true;
  }
  if (sscanf(text, "key:%d:%d", &a, &b) == 2) {
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = TRUE;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(a);
    r.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(static_cast<UINT>(a), 0));
    r.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(b);
    return true;
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: inject_input PROGRAM-PATH RECORD...\n");
    return 2;
  }
  wchar_t full[MAX_PATH * 4];
  if (!GetFullPathNameW(argv[1], sizeof full / sizeof full[0], full, nullptr)) return 2;
  std::vector<INPUT_RECORD> records;
  bool cursor = false;
  for (int i = 2; i < argc; ++i) {
    char text[64];
    snprintf(text, sizeof text, "%ls", argv[i]);
    if (strcmp(text, "cursor") == 0) {
      cursor = true;
      continue;
    }
    INPUT_RECORD r;
    if (!Parse(text, r)) {
      fprintf(stderr, "inject_input: not a record: %s\n", text);
      return 2;
    }
    records.push_back(r);
  }
  DWORD pid = 0;
  for (int tries = 0; tries < 100 && !pid; ++tries) {
    pid = FindProgram(full);
    if (!pid) Sleep(50);
  }
  if (!pid) {
    fprintf(stderr, "inject_input: %ls is not running\n", full);
    return 1;
  }
  FreeConsole();
  if (!AttachConsole(pid)) {
    fprintf(stderr, "inject_input: cannot attach to the console of %lu (%lu)\n", pid, GetLastError());
    return 1;
  }
  if (cursor) {
    HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_CURSOR_INFO info;
    if (output == INVALID_HANDLE_VALUE || !GetConsoleCursorInfo(output, &info)) {
      fprintf(stderr, "inject_input: no cursor to read (%lu)\n", GetLastError());
      return 1;
    }
    printf("cursor %lu %d\n", info.dwSize, info.bVisible ? 1 : 0);
    fflush(stdout);
    if (records.empty()) return 0;
  }
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  DWORD written = 0;
  if (input == INVALID_HANDLE_VALUE ||
      !WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written) ||
      written != records.size()) {
    fprintf(stderr, "inject_input: the records were not taken (%lu)\n", GetLastError());
    return 1;
  }
  return 0;
}
