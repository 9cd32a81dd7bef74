// DOS error numbers of the Windows folder's calls, and the one table that maps the
// Windows errors to them.
#pragma once
#include <cstdint>

#include "platform/shared/dos_error_numbers.h"

namespace winfolder {

using namespace dos_error_numbers;

// The DOS error for a Windows error (GetLastError). Errors that DOS would meet as a
// failing device (not ready, write-protected, read or write fault) go through the
// critical-error record: they give 83 and leave the device code for TakeDeviceError.
// Unknown errors give 31, general failure.
uint16_t DosErrorFromWindows(uint32_t error);

}  // namespace winfolder
