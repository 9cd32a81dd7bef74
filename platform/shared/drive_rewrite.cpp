/*
 * Writes the bytes in pieces into a pending replacement, which becomes the file only when the last
 * close succeeds.
 */
#include "platform/shared/drive_rewrite.h"

#include "platform/machine.h"

uint16_t RewriteThroughDrive(const char* dos, const std::string& bytes, void (*abandon)(), bool (*unchanged)()) {
  uint16_t handle;
  uint16_t e = machine::CreateFile(dos, 0, handle);
  if (e != 0) return e;
  if (unchanged != nullptr && !unchanged()) e = 5;
  for (size_t at = 0; at < bytes.size() && e == 0;) {
    // The count is 16 bits wide, so 70000 bytes go as 32768, 32768 and 4464.
    uint16_t piece = bytes.size() - at > 32768 ? 32768 : static_cast<uint16_t>(bytes.size() - at), done = 0;
    e = machine::WriteFile(handle, bytes.data() + at, piece, done);
    if (e == 0 && done < piece) e = 39;  // a full disk: the close below must not make it final
    at += done;
  }
  if (e != 0) {
    abandon();
    machine::CloseFile(handle);
    return e;
  }
  return machine::CloseFile(handle);
}
