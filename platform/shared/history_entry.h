// One entry of the history of conversions, as stored in the user's state folder: a head
// (when, which file, the size and SHA-256 of its bytes before and after, how many name
// fields changed) followed by the bytes from before. The same layout on every build.
// And the history's bound: which entries stay.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace history {

// The newest conversions kept, and the most their entries may take together.
constexpr size_t kEntriesKept = 100;
constexpr uint64_t kBytesKept = 64ull << 20;

struct EntryHead {
  int64_t Time = 0;        // of the conversion, seconds since 1970 (UTC)
  uint64_t Device = 0;     // the converted file as the conversion left it: its file system,
  uint64_t Inode = 0;      // its number there,
  int64_t ModifiedNs = 0;  // and its modification time (0: not known)
  uint64_t OldSize = 0, NewSize = 0;
  uint8_t OldSum[32] = {}, NewSum[32] = {};
  uint32_t Fields = 0;     // name fields changed
  std::string Path;        // absolute, as the system names it
};

// Where the identity (Device, Inode, ModifiedNs) lies in an entry, for setting it once the
// conversion has made the file final.
constexpr size_t kIdentityAt = 16;
constexpr size_t kIdentitySize = 24;

std::string EncodeHead(const EntryHead& head);
std::string EncodeIdentity(uint64_t device, uint64_t inode, int64_t modifiedNs);

// The head at the start of bytes (n of them); headLength is where the old bytes begin.
// False when they are no whole head of this layout.
bool DecodeHead(const char* bytes, size_t n, EntryHead& head, size_t& headLength);

// The name fields that differ between the bytes before and after a conversion: each
// line, compared in the columns that the name rule may change.
uint32_t FieldsChanged(const std::string& before, const std::string& after);

// Of the entries' sizes, newest first, how many stay: the newest kEntriesKept, fewer
// when together they would take more than kBytesKept; the newest always stays.
size_t EntriesThatStay(const uint64_t* sizesNewestFirst, size_t count);

// "2026-12-21 14:02" of a local time given as its parts.
std::string MinuteText(int year, int month, int day, int hour, int minute);

}  // namespace history
