// DOS file handles: 0 to 4 the standard devices, 5 to 19 the program's own files (as
// with FILES=20). The table is the backends' own; File is what their system gives for
// an open file (a descriptor, a Win32 handle).
#pragma once
#include <cstdint>

namespace dos_handles {

constexpr int kStandardHandles = 5;  // CON in, CON out, CON error, AUX, PRN
constexpr int kFirstFileHandle = 5;
constexpr int kFileHandles = 15;

enum HandleUse : uint8_t { kHandleFree, kHandleFile, kHandleReplacement };

template <typename File>
struct OpenHandle {
  HandleUse Use = kHandleFree;
  File OsFile{};
  uint8_t Access = 0;    // 0 read, 1 write, 2 both
  bool Written = false;  // since it was opened (device information bit 6 clear)
  int Replacement = -1;  // the rewrite behind a created file
};

// Device information word of an open standard handle (INT 21h AX=4400h).
uint16_t StandardDeviceInformation(uint16_t handle);
// Device information word of a file on drive C:.
uint16_t FileDeviceInformation(bool written);

template <typename File>
struct HandleTable {
  OpenHandle<File> Files[kFileHandles];
  bool StandardClosed[kStandardHandles] = {};

  bool Full() const {
    for (const OpenHandle<File>& h : Files)
      if (h.Use == kHandleFree) return false;
    return true;
  }

  // The open file behind a handle; nullptr for a standard, unknown or closed handle.
  OpenHandle<File>* Find(uint16_t handle) {
    if (handle < kFirstFileHandle || handle >= kFirstFileHandle + kFileHandles) return nullptr;
    OpenHandle<File>& h = Files[handle - kFirstFileHandle];
    return h.Use == kHandleFree ? nullptr : &h;
  }

  bool IsOpenStandard(uint16_t handle) const { return handle < kStandardHandles && !StandardClosed[handle]; }

  // Puts the file in the lowest free slot, which the caller made sure there is (Full).
  uint16_t Adopt(HandleUse use, File file, uint8_t access, int replacement) {
    int slot = 0;
    while (Files[slot].Use != kHandleFree) ++slot;
    Files[slot] = OpenHandle<File>{use, file, access, false, replacement};
    return static_cast<uint16_t>(kFirstFileHandle + slot);
  }

  // Frees the slot of an open file and gives what it held, for the caller to close.
  OpenHandle<File> Release(OpenHandle<File>& h) {
    OpenHandle<File> closing = h;
    h = OpenHandle<File>{};
    return closing;
  }

  // Closes a standard handle that is open; false for any other handle.
  bool CloseStandard(uint16_t handle) {
    if (!IsOpenStandard(handle)) return false;
    StandardClosed[handle] = true;
    return true;
  }

  // INT 21h AX=4400h; false for a handle that is not open.
  bool DeviceInformation(uint16_t handle, uint16_t& info) {
    if (IsOpenStandard(handle)) {
      info = StandardDeviceInformation(handle);
      return true;
    }
    OpenHandle<File>* h = Find(handle);
    if (!h) return false;
    info = FileDeviceInformation(h->Written);
    return true;
  }

  // Every slot free and every standard handle open again; the caller has closed or
  // abandoned what the slots held.
  void Reset() {
    for (OpenHandle<File>& h : Files) h = OpenHandle<File>{};
    for (bool& closed : StandardClosed) closed = false;
  }

  int OpenFiles() const {
    int n = 0;
    for (const OpenHandle<File>& h : Files) n += h.Use != kHandleFree;
    return n;
  }
};

}  // namespace dos_handles
