// The DOS error numbers that the backends' folder calls return.
#pragma once
#include <cstdint>

namespace dos_error_numbers {

constexpr uint16_t kFileNotFound = 2;
// WalkDosPath also gives this for a path over 127 characters or a ".." above the root.
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidAccess = 12;
// WalkDosPath's answer to a drive letter other than C.
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kWriteFault = 29;
// MapError falls back to this when no table entry matches.
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kSharingViolation = 32;
constexpr uint16_t kLockViolation = 33;
constexpr uint16_t kDiskFull = 39;
constexpr uint16_t kFailedThroughCriticalError = 83;

}  // namespace dos_error_numbers
