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

// The record of a search made in a drive's root, where a parent entry leads nowhere:
// DOSBox lists ".." at the root of a folder it mounts as a drive.
const machine::SearchRecord* rootSearch = nullptr;

// The search path names a file in a drive's root: "C:\*.*" or "\*.*". (The picker
// searches by whole paths only.)
bool InRoot(const char* path) {
  const unsigned start = path[0] != '\0' && path[1] == ':' ? 2 : 0;
  if (path[start] != '\\') return false;
  for (unsigned i = start + 1; path[i] != '\0'; ++i)
    if (path[i] == '\\') return false;
  return true;
}

bool AtParentOfRoot(const machine::SearchRecord& record) {
  return rootSearch == &record && record.Name[0] == '.' && record.Name[1] == '.' && record.Name[2] == '\0';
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
  const uint16_t err = dos::DosCall(r);
  if (InRoot(path)) {
    rootSearch = &record;
  } else if (rootSearch == &record) {
    rootSearch = nullptr;
  }
  return err == 0 && AtParentOfRoot(record) ? FindNext(record) : err;
}

uint16_t FindNext(SearchRecord& record) {
  uint16_t err;
  do {
    UseAsDta(record);
    dos::Registers r;
    r.ax = 0x4F00;
    err = dos::DosCall(r);
  } while (err == 0 && AtParentOfRoot(record));
  return err;
}

}  // namespace machine
