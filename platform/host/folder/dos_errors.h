// DOS error numbers of the host folder's calls, and the one table that maps errno.
#pragma once
#include <cstdint>

#include "platform/shared/dos_error_numbers.h"

namespace folder {

using namespace dos_error_numbers;

// The DOS error for errno. Errors that DOS would meet as a failing device (EIO, a
// missing medium) go through the critical-error record: they give 83 and leave the
// device code for TakeDeviceError. A missing name gives 2; callers that were looking
// for a folder turn it into 3.
uint16_t DosErrorFromErrno(int error);

}  // namespace folder
