/*
 * Looks errors up in a caller's table and keeps one device code aside until TakeDeviceError
 * collects it.
 */
#include "platform/shared/dos_error_mapping.h"

#include "platform/shared/dos_error_numbers.h"

namespace dos_error_mapping {

namespace {

int pendingDeviceCode = -1;

}  // namespace

uint16_t MapError(const ErrorMapping* table, size_t entries, uint32_t error) {
  for (size_t i = 0; i < entries; ++i) {
    const ErrorMapping& m = table[i];
    if (m.System != error) continue;
    // An entry with -1 leaves an earlier code pending, and a later device failure overwrites it.
    if (m.DeviceCode >= 0) pendingDeviceCode = m.DeviceCode;
    return m.Dos;
  }
  return dos_error_numbers::kGeneralFailure;
}

bool TakeDeviceError(uint8_t& code) {
  if (pendingDeviceCode < 0) return false;
  code = static_cast<uint8_t>(pendingDeviceCode);
  pendingDeviceCode = -1;
  return true;
}

}  // namespace dos_error_mapping
