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
  r.cx = 0;  // CX:DX the distance from the origin
  r.dx = 0;
  uint16_t err = DosCall(r);
  position = err == 0 ? (static_cast<uint32_t>(r.dx) << 16 | r.ax) : 0;
  return err;
}

uint16_t Delete(const char* path) {
  Registers r;
  r.ax = 0x4100;
  r.dx = Near(path);
  return DosCall(r);
}

// 4300h reads the attributes into CX, 4301h sets them from CX and leaves it.
uint16_t Attributes(const char* path, uint16_t& attribute, uint8_t set) {
  Registers r;
  r.ax = 0x4300u | set;
  r.cx = attribute;
  r.dx = Near(path);
  uint16_t err = DosCall(r);
  attribute = err == 0 ? static_cast<uint16_t>(r.cx) : 0;
  return err;
}

}  // namespace dos

// dos::StampNow (file_calls.h) by hand, for the heap's sake as the compiler's 32-bit code
// for it took some 400 bytes. The date is read on both sides of the time and again when
// the day turned in between. DOS packs the date as (year - 1980) << 9 | month << 5 | day
// and the time as hours << 11 | minutes << 5 | seconds / 2.
asm(R"(
        .section .text.StampNow, "ax"
        .globl  _ZN3dos8StampNowEt
_ZN3dos8StampNowEt:
        pushal
1:      movb    $0x2A, %ah
        int     $0x21                   # CX year, DH month, DL day
        pushw   %dx
        pushw   %cx
        movb    $0x2C, %ah
        int     $0x21                   # CH hours, CL minutes, DH seconds
        movw    %cx, %si
        movw    %dx, %di
        movb    $0x2A, %ah
        int     $0x21
        popw    %bx
        popw    %ax
        cmpw    %ax, %dx
        jne     1b
        subw    $1980, %bx
        shlw    $9, %bx
        movzbw  %ah, %cx
        shlw    $5, %cx
        orw     %cx, %bx
        movb    $0, %ah
        orw     %ax, %bx                # the date
        movw    %si, %ax
        movzbw  %ah, %cx
        shlw    $11, %cx
        movb    $0, %ah
        shlw    $5, %ax
        orw     %ax, %cx
        movw    %di, %ax
        shrw    $9, %ax
        orw     %ax, %cx                # the time
        movw    %bx, %dx
        movl    36(%esp), %ebx          # the handle, above the eight registers and the return
        movw    $0x5701, %ax
        int     $0x21
        popal
        retl
        .previous
)");

namespace dos {

uint16_t Rename(const char* from, const char* to) {
  Registers r;  // ES:DI the new name: ES is the program's one segment
  r.ax = 0x5600;
  r.dx = Near(from);
  r.di = Near(to);
  return DosCall(r);
}

}  // namespace dos
