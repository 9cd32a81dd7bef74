#include "platform/host/folder/dos_errors.h"

#include <cerrno>

#include "platform/machine.h"

namespace folder {

namespace {

struct ErrnoMapping {
  int Errno;
  uint16_t Dos;
  int8_t DeviceCode;  // -1: not a device failure
};

// Device codes as the critical-error handler gets them: 2 drive not ready, 0Ah write
// fault, 0Ch general failure.
constexpr ErrnoMapping kErrnoTable[] = {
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

int pendingDeviceCode = -1;

}  // namespace

uint16_t DosErrorFromErrno(int error) {
  for (const ErrnoMapping& m : kErrnoTable) {
    if (m.Errno != error) continue;
    if (m.DeviceCode >= 0) pendingDeviceCode = m.DeviceCode;
    return m.Dos;
  }
  return kGeneralFailure;
}

int TakePendingDeviceCode() {
  int code = pendingDeviceCode;
  pendingDeviceCode = -1;
  return code;
}

}  // namespace folder

bool machine::TakeDeviceError(uint8_t& code) {
  int pending = folder::TakePendingDeviceCode();
  if (pending < 0) return false;
  code = static_cast<uint8_t>(pending);
  return true;
}
