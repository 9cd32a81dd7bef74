// DOS error numbers of the host folder's calls, and the one table that maps errno.
#pragma once
#include <cstdint>

namespace folder {

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidAccess = 12;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kWriteFault = 29;
constexpr uint16_t kSharingViolation = 32;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kDiskFull = 39;
constexpr uint16_t kFailedThroughCriticalError = 83;

// The DOS error for errno. Errors that DOS would meet as a failing device (EIO, a
// missing medium) go through the critical-error record: they give 83 and leave the
// device code for TakeDeviceError. A missing name gives 2; callers that were looking
// for a folder turn it into 3.
uint16_t DosErrorFromErrno(int error);

// The device code noted by the last DosErrorFromErrno that gave 83; -1 when none.
// Cleared when taken.
int TakePendingDeviceCode();

}  // namespace folder
