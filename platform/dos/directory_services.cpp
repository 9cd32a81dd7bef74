// Drives, folders and the directory search through DOS; the core's own record is the DTA.
#include "platform/dos/interrupt.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"

namespace {

// INT 21h AH=1Ah, before every search step: the default DTA overlaps the command tail,
// and a record elsewhere may have been the DTA since.
void UseAsDta(machine::SearchRecord& record) {
  dos::Registers r;
  r.ax = 0x1A00;
  r.dx = dos::Near(&record);
  dos::Interrupt<0x21>(r);
}

}  // namespace

namespace machine {

uint8_t CurrentDrive() {
  dos::Registers r;
  r.ax = 0x1900;
  dos::Interrupt<0x21>(r);
  return static_cast<uint8_t>(r.ax);
}

uint16_t GetCurrentDirectory(uint8_t drive, char (&path)[64]) {
  dos::Registers r;
  r.ax = 0x4700;
  r.dx = drive;
  r.si = dos::Near(path);
  return dos::DosCall(r);
}

uint16_t FindFirst(const char* path, uint8_t attribute, SearchRecord& record) {
  dos::SettleReplacement(path);  // the folder is listed as the last run left it whole
  UseAsDta(record);
  dos::Registers r;
  r.ax = 0x4E00;
  r.cx = attribute;
  r.dx = dos::Near(path);
  return dos::DosCall(r);
}

uint16_t FindNext(SearchRecord& record) {
  UseAsDta(record);
  dos::Registers r;
  r.ax = 0x4F00;
  return dos::DosCall(r);
}

}  // namespace machine
