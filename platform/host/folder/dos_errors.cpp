/*
 * Turns errno values into DOS error numbers through a table whose third column holds a device
 * code, or -1 where the error is no device failure. Both the lookup and the later hand-over of
 * that code are left to dos_error_mapping.
 */
#include "platform/host/folder/dos_errors.h"

#include <cerrno>

#include "platform/machine.h"
#include "platform/shared/dos_error_mapping.h"

namespace folder {

namespace {

// Device codes as the critical-error handler gets them: 2 drive not ready, 0Ah write
// fault, 0Ch general failure.
constexpr dos_error_mapping::ErrorMapping kErrnoTable[] = {
    {ENOENT, kFileNotFound, -1},
    {ENOTDIR, kPathNotFound, -1},
    {ENAMETOOLONG, kPathNotFound, -1},
    {ELOOP, kPathNotFound, -1},
    {EMFILE, kTooManyOpenFiles, -1},
    {ENFILE, kTooManyOpenFiles, -1},
    {EACCES, kAccessDenied, -1},
    {EPERM, kAccessDenied, -1},
    {EROFS, kAccessDenied, -1},
    {EISDIR, kAccessDenied, -1},
    {ETXTBSY, kAccessDenied, -1},
    {EEXIST, kAccessDenied, -1},
    {EBUSY, kAccessDenied, -1},
    {EXDEV, kAccessDenied, -1},
    {ENXIO, kAccessDenied, -1},
    {EBADF, kInvalidHandle, -1},
    {ENOMEM, kInsufficientMemory, -1},
    {ENOSPC, kDiskFull, -1},
    {EDQUOT, kDiskFull, -1},
    {EFBIG, kDiskFull, -1},
    {EIO, kFailedThroughCriticalError, 0x0C},
    {ENODEV, kFailedThroughCriticalError, 0x02},
    {ENOMEDIUM, kFailedThroughCriticalError, 0x02},
};

}  // namespace

// Pass errno before a close or other call can change it. ENOSPC, EDQUOT and EFBIG all come out as
// kDiskFull.
uint16_t DosErrorFromErrno(int error) {
  return dos_error_mapping::MapError(kErrnoTable, static_cast<uint32_t>(error));
}

}  // namespace folder

// Of the errors mapped above, just EIO (0Ch), ENODEV and ENOMEDIUM (both 2) carry a device code to
// collect here.
bool machine::TakeDeviceError(uint8_t& code) { return dos_error_mapping::TakeDeviceError(code); }
