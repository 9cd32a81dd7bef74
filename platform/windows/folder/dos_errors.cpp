/*
 * Turns the error code of a failed Windows call into the DOS error number that the program gets,
 * by way of one table handed to the shared mapping code. A row with -1 is a plain DOS error; a row
 * with a device code stands for a failing device and gives kFailedThroughCriticalError. The caller
 * gets the DOS number at once, and the device code is fetched afterwards through
 * machine::TakeDeviceError.
 */
#include "platform/windows/folder/dos_errors.h"

#include "platform/windows/win32.h"

#include "platform/machine.h"
#include "platform/shared/dos_error_mapping.h"

namespace winfolder {

namespace {

// Device codes as the critical-error handler gets them: 0 write-protected, 2 drive not
// ready, 0Ah write fault, 0Bh read fault, 0Ch general failure.
constexpr dos_error_mapping::ErrorMapping kErrorTable[] = {
    {ERROR_FILE_NOT_FOUND, kFileNotFound, -1},
    {ERROR_PATH_NOT_FOUND, kPathNotFound, -1},
    {ERROR_INVALID_NAME, kPathNotFound, -1},
    {ERROR_BAD_PATHNAME, kPathNotFound, -1},
    {ERROR_FILENAME_EXCED_RANGE, kPathNotFound, -1},
    {ERROR_DIRECTORY, kPathNotFound, -1},
    {ERROR_BAD_NETPATH, kPathNotFound, -1},
    {ERROR_TOO_MANY_OPEN_FILES, kTooManyOpenFiles, -1},
    {ERROR_ACCESS_DENIED, kAccessDenied, -1},
    {ERROR_CURRENT_DIRECTORY, kAccessDenied, -1},
    {ERROR_FILE_EXISTS, kAccessDenied, -1},
    {ERROR_ALREADY_EXISTS, kAccessDenied, -1},
    {ERROR_NOT_SAME_DEVICE, kAccessDenied, -1},
    {ERROR_DIR_NOT_EMPTY, kAccessDenied, -1},
    {ERROR_INVALID_HANDLE, kInvalidHandle, -1},
    {ERROR_NOT_ENOUGH_MEMORY, kInsufficientMemory, -1},
    {ERROR_OUTOFMEMORY, kInsufficientMemory, -1},
    {ERROR_INVALID_ACCESS, kInvalidAccess, -1},
    {ERROR_INVALID_DRIVE, kInvalidDrive, -1},
    {ERROR_NO_MORE_FILES, kNoMoreFiles, -1},
    {ERROR_SHARING_VIOLATION, kSharingViolation, -1},
    {ERROR_LOCK_VIOLATION, kLockViolation, -1},
    {ERROR_HANDLE_DISK_FULL, kDiskFull, -1},
    {ERROR_DISK_FULL, kDiskFull, -1},
    {ERROR_WRITE_PROTECT, kFailedThroughCriticalError, 0x00},
    {ERROR_NOT_READY, kFailedThroughCriticalError, 0x02},
    {ERROR_DEV_NOT_EXIST, kFailedThroughCriticalError, 0x02},
    {ERROR_WRITE_FAULT, kFailedThroughCriticalError, 0x0A},
    {ERROR_READ_FAULT, kFailedThroughCriticalError, 0x0B},
    {ERROR_GEN_FAILURE, kFailedThroughCriticalError, 0x0C},
    {ERROR_CRC, kFailedThroughCriticalError, 0x04},
    {ERROR_SECTOR_NOT_FOUND, kFailedThroughCriticalError, 0x08},
};

}  // namespace

// Takes the code as an argument, so a caller can save GetLastError before another call changes it.
// ERROR_NOT_READY, for example, gives kFailedThroughCriticalError with device code 2, while
// ERROR_DIR_NOT_EMPTY and ERROR_FILE_EXISTS both become kAccessDenied and cannot be told apart
// afterwards.
uint16_t DosErrorFromWindows(uint32_t error) { return dos_error_mapping::MapError(kErrorTable, error); }

}  // namespace winfolder

bool machine::TakeDeviceError(uint8_t& code) { return dos_error_mapping::TakeDeviceError(code); }
