#include "platform/dos/file_calls.h"

#include "platform/dos/interrupt.h"

namespace dos {

uint16_t CreateNew(const char* path, uint16_t attribute, uint16_t& handle) {
  Registers r;
  r.ax = 0x3C00;
  r.cx = attribute;
  r.dx = Near(path);
  uint16_t err = DosCall(r);
  if (err == 0) handle = static_cast<uint16_t>(r.ax);
  return err;
}

uint16_t Open(const char* path, uint8_t access, uint16_t& handle) {
  Registers r;
  r.ax = 0x3D00u | access;
  r.dx = Near(path);
  uint16_t err = DosCall(r);
  if (err == 0) handle = static_cast<uint16_t>(r.ax);
  return err;
}

uint16_t Close(uint16_t handle) {
  Registers r;
  r.ax = 0x3E00;
  r.bx = handle;
  return DosCall(r);
}

// Functions 3Fh and 40h: BX handle, CX count, DS:DX buffer; AX the bytes moved.
uint16_t Transfer(uint32_t function, uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  Registers r;
  r.ax = function;
  r.bx = handle;
  r.cx = count;
  r.dx = Near(buffer);
  uint16_t err = DosCall(r);
  done = err == 0 ? static_cast<uint16_t>(r.ax) : 0;
  return err;
}

uint16_t Read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  return Transfer(0x3F00, handle, buffer, count, done);
}

uint16_t Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  return Transfer(0x4000, handle, buffer, count, done);
}

uint16_t Seek(uint16_t handle, uint8_t origin, uint32_t& position) {
  Registers r;
  r.ax = 0x4200u | origin;
  r.bx = handle;
  uint16_t err = DosCall(r);
  position = err == 0 ? ((r.dx & 0xFFFF) << 16 | (r.ax & 0xFFFF)) : 0;
  return err;
}

uint16_t Delete(const char* path) {
  Registers r;
  r.ax = 0x4100;
  r.dx = Near(path);
  return DosCall(r);
}

uint16_t Attributes(const char* path, uint16_t& attribute) {
  Registers r;
  r.ax = 0x4300;
  r.dx = Near(path);
  uint16_t err = DosCall(r);
  attribute = err == 0 ? static_cast<uint16_t>(r.cx) : 0;
  return err;
}

uint16_t SetAttributes(const char* path, uint16_t attribute) {
  Registers r;
  r.ax = 0x4301;
  r.cx = attribute;
  r.dx = Near(path);
  return DosCall(r);
}

uint16_t SetStamp(uint16_t handle, uint16_t date, uint16_t time) {
  Registers r;
  r.ax = 0x5701;
  r.bx = handle;
  r.cx = time;
  r.dx = date;
  return DosCall(r);
}

namespace {

uint16_t Today() {
  Registers r;
  r.ax = 0x2A00;
  Interrupt<0x21>(r);  // CX year, DH month, DL day
  return static_cast<uint16_t>(((r.cx - 1980) << 9) | (((r.dx >> 8) & 0x0F) << 5) | (r.dx & 0x1F));
}

uint16_t TimeOfDay() {
  Registers r;
  r.ax = 0x2C00;
  Interrupt<0x21>(r);  // CH hour, CL minute, DH second
  return static_cast<uint16_t>((((r.cx >> 8) & 0x1F) << 11) | ((r.cx & 0x3F) << 5) | (((r.dx >> 8) & 0x3F) >> 1));
}

}  // namespace

void Now(uint16_t& date, uint16_t& time) {
  date = Today();
  time = TimeOfDay();
  const uint16_t after = Today();
  if (after != date) {
    date = after;
    time = TimeOfDay();
  }
}

uint16_t Rename(const char* from, const char* to) {
  Registers r;  // ES:DI the new name: ES is the program's one segment
  r.ax = 0x5600;
  r.dx = Near(from);
  r.di = Near(to);
  return DosCall(r);
}

}  // namespace dos
