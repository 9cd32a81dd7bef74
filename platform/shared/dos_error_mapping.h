// One table from a host system's error numbers to DOS's, and the device code that a
// mapping to "failed through the critical-error handler" leaves for TakeDeviceError.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dos_error_mapping {

struct ErrorMapping {
  uint32_t System;  // errno, GetLastError, ...
  uint16_t Dos;
  int8_t DeviceCode;  // as the critical-error handler gets it; -1: not a device failure
};

// The DOS error for a system error by the table; a device failure notes its device
// code. Errors not in the table give 31, general failure.
uint16_t MapError(const ErrorMapping* table, size_t entries, uint32_t error);

template <size_t N>
uint16_t MapError(const ErrorMapping (&table)[N], uint32_t error) {
  return MapError(table, N, error);
}

// The device code noted by the last mapping that gave one; false when none. Cleared
// when taken.
bool TakeDeviceError(uint8_t& code);

}  // namespace dos_error_mapping
