// Files through DOS (INT 21h); create and close go through the safe replacement.
#include "platform/dos/file_calls.h"
#include "platform/dos/interrupt.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"

namespace machine {

uint16_t OpenFile(const char* path, uint8_t access, uint16_t& handle) {
  return dos::Open(path, access, handle);
}

uint16_t ReadFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  return dos::Read(handle, buffer, count, done);
}

uint16_t WriteFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  uint16_t err = dos::Write(handle, buffer, count, done);
  // Counts what DOS took, not what was asked: for a replacement's temporary file the total must
  // equal its size at the close, or the old file is kept.
  if (err == 0) dos::NoteWritten(handle, done);
  return err;
}

uint16_t GetDeviceInformation(uint16_t handle, uint16_t& info) {
  dos::Registers r;
  r.ax = 0x4400;
  r.bx = handle;
  uint16_t err = dos::DosCall(r);
  // DX is used only on success; a failed call gives 0 rather than a stale register value.
  info = err == 0 ? static_cast<uint16_t>(r.dx) : 0;
  return err;
}

}  // namespace machine
