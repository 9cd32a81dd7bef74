#include "platform/shared/dos_handles.h"

namespace dos_handles {

namespace {

// Character device, console input and output on CON; plain character devices on AUX
// and PRN.
constexpr uint16_t kStandardInfo[kStandardHandles] = {0x80D3, 0x80D3, 0x80D3, 0x80C0, 0xA8C0};
constexpr uint16_t kDriveC = 2;
constexpr uint16_t kNotWritten = 0x40;

}  // namespace

uint16_t StandardDeviceInformation(uint16_t handle) { return kStandardInfo[handle]; }

uint16_t FileDeviceInformation(bool written) {
  return static_cast<uint16_t>(kDriveC | (written ? 0 : kNotWritten));
}

}  // namespace dos_handles
