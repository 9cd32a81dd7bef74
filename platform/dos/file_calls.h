// The DOS file functions as the backend uses them underneath machine.h: each returns
// 0 or the DOS error code.
#pragma once
#include <cstdint>

namespace dos {

uint16_t CreateNew(const char* path, uint16_t attribute, uint16_t& handle);  // 3Ch
uint16_t Open(const char* path, uint8_t access, uint16_t& handle);          // 3Dh
uint16_t Close(uint16_t handle);                                            // 3Eh
uint16_t Read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);         // 3Fh
uint16_t Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);  // 40h
// 42h with offset 0: from the start (origin 0) or the end (2); the position reached.
uint16_t Seek(uint16_t handle, uint8_t origin, uint32_t& position);
uint16_t Delete(const char* path);                                          // 41h
// 4300h, or with set 1 4301h: the attributes read, or set (then kept in attribute).
uint16_t Attributes(const char* path, uint16_t& attribute, uint8_t set = 0);
// 5701h with the clock's date and time (2Ah, 2Ch): what the file's entry gets when the
// handle closes.
void StampNow(uint16_t handle);
uint16_t Rename(const char* from, const char* to);                          // 56h

}  // namespace dos
