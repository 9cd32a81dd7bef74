// Program end on a console: the console given back, the report where the user sees it.
#include "platform/windows/win32.h"

#include "platform/machine.h"
#include "platform/windows/console/console_pc.h"
#include "platform/windows/windows_backend.h"

namespace {

void (*lastWords)() = nullptr;

}  // namespace

void windows::WhenTheProgramEnds(void (*last)()) { lastWords = last; }

namespace machine {

void RestoreStartupState() { wincon::RestoreConsole(); }

void WriteStandardOutput(const char* bytes, uint16_t count) {
  wincon::RestoreConsole();  // the console is given up: write on the one given back
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode, n;
  bool outputIsConsole = out != INVALID_HANDLE_VALUE && out != nullptr && GetConsoleMode(out, &mode);
  if (!outputIsConsole) {
    // Standard output goes to a file: the user still sees the line.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      ::WriteFile(console, bytes, count, &n, nullptr);
      CloseHandle(console);
    }
  }
  if (out != INVALID_HANDLE_VALUE && out != nullptr) ::WriteFile(out, bytes, count, &n, nullptr);
}

void EndProgram(uint8_t code) {
  windows::AbandonPendingReplacements();
  wincon::RestoreConsole();
  if (void (*last)() = lastWords) {
    lastWords = nullptr;
    last();
  }
  ExitProcess(code);
}

}  // namespace machine
