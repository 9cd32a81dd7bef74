// The module's entry: the page starts the program once, with the rows its window holds.
#include "app/driver.h"
#include "platform/web/exports.h"
#include "platform/web/web_pc.h"

// Asyncify keeps the suspended calls' state here while the page has its turn.
alignas(16) static uint8_t suspendedCalls[64 * 1024];
WEB_EXPORT(suspension_buffer) uint8_t* PageSuspensionBuffer() { return suspendedCalls; }
WEB_EXPORT(suspension_buffer_size) uint32_t PageSuspensionBufferSize() { return sizeof suspendedCalls; }

WEB_EXPORT(start) void PageStart(uint32_t rows, uint32_t mono) {
  if (rows < 25) rows = 25;
  if (rows > 60) rows = 60;
  web::StartPc(mono != 0, static_cast<uint8_t>(rows));
  web::StartProgramHeap();
  web::StartFolder();
  web::StartFiles();
  RunProgram();
}
