// DOS error numbers of the Windows folder's calls, and the one table that maps the
// Windows errors to them.
#pragma once
#include <cstdint>

namespace winfolder {

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidAccess = 12;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kSharingViolation = 32;
constexpr uint16_t kLockViolation = 33;
constexpr uint16_t kDiskFull = 39;
constexpr uint16_t kFailedThroughCriticalError = 83;

// The DOS error for a Windows error (GetLastError). Errors that DOS would meet as a
// failing device (not ready, write-protected, read or write fault) go through the
// critical-error record: they give 83 and leave the device code for TakeDeviceError.
// Unknown errors give 31, general failure.
uint16_t DosErrorFromWindows(uint32_t error);

// The device code noted by the last mapping that gave 83; -1 when none. Cleared.
int TakePendingDeviceCode();

}  // namespace winfolder
