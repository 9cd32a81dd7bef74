// Program entry on Windows: the folder and the console first, then the driver.
#include "platform/windows/win32.h"

#include <cwchar>

#include "app/driver.h"
#include "platform/windows/windows_backend.h"

namespace {

int Refuse(const char* message) {
  DWORD n;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, static_cast<DWORD>(strlen(message)), &n, nullptr);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // One optional argument: the folder that becomes drive C:.
  if (argc > 2 || (argc == 2 && argv[1][0] == L'-')) {
    Refuse("nameconv: usage: nameconv [FOLDER]\n");
    return 2;
  }
  if (!windows::StartFolder(argc == 2 ? argv[1] : nullptr))
    return Refuse("nameconv: the folder cannot be opened\n");
  if (int code = windows::StartConsole()) return code;
  RunProgram();
  return 0;  // not reached: the driver ends the program itself
}
