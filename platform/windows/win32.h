// The Win32 API without the macros that would rename machine.h's services
// (CreateFile, GetCurrentDirectory) to their A or W forms.
#pragma once
#include <windows.h>

#undef CreateFile
#undef GetCurrentDirectory
