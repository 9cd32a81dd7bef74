/*
 * Turns an entry's head into bytes and back, counts changed name fields, and decides how many
 * entries are kept. EncodeHead and DecodeHead must agree on each offset, and on integers stored
 * lowest byte first whatever the machine. EncodeIdentity also stands alone, so that its 24 bytes
 * can be set later without encoding the head again.
 */
#include "platform/shared/history_entry.h"

#include <cstdio>
#include <cstring>

#include "app/roster.h"

namespace history {
namespace {

constexpr char kMagic[8] = {'N', 'C', 'H', 'I', 'S', 'T', '1', '\n'};
// 128 bytes, the path not counted; DecodeHead's offsets are 8 less, as they start after the magic.
constexpr size_t kFixedHead = 8 + 8 + 24 + 16 + 64 + 4 + 4;
constexpr size_t kPathMax = 4096;

void Put(std::string& out, uint64_t v, int bytes = 8) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint64_t Get(const char* p, int bytes = 8) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}

// A line's bytes without its line end.
std::string LineAt(const std::string& text, size_t& at) {
  size_t end = text.find('\n', at);
  if (end == std::string::npos) end = text.size();
  std::string line = text.substr(at, end - at);
  // When no newline is left this lands one past the text's end, which stops the caller's loop.
  at = end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string EncodeIdentity(uint64_t device, uint64_t inode, int64_t modifiedNs) {
  std::string out;
  Put(out, device);
  Put(out, inode);
  Put(out, static_cast<uint64_t>(modifiedNs));
  return out;
}

std::string EncodeHead(const EntryHead& head) {
  std::string out(kMagic, sizeof kMagic);
  Put(out, static_cast<uint64_t>(head.Time));
  out += EncodeIdentity(head.Device, head.Inode, head.ModifiedNs);
  Put(out, head.OldSize);
  Put(out, head.NewSize);
  out.append(reinterpret_cast<const char*>(head.OldSum), 32);
  out.append(reinterpret_cast<const char*>(head.NewSum), 32);
  Put(out, head.Fields, 4);
  Put(out, head.Path.size(), 4);
  return out + head.Path;
}

bool DecodeHead(const char* bytes, size_t n, EntryHead& head, size_t& headLength) {
  if (n < kFixedHead || std::memcmp(bytes, kMagic, 8) != 0) return false;
  const char* p = bytes + 8;
  head.Time = static_cast<int64_t>(Get(p));
  head.Device = Get(p + 8);
  head.Inode = Get(p + 16);
  head.ModifiedNs = static_cast<int64_t>(Get(p + 24));
  head.OldSize = Get(p + 32);
  head.NewSize = Get(p + 40);
  std::memcpy(head.OldSum, p + 48, 32);
  std::memcpy(head.NewSum, p + 80, 32);
  head.Fields = static_cast<uint32_t>(Get(p + 112, 4));
  uint64_t pathLength = Get(p + 116, 4);
  // The length comes from the bytes, so it is bounded before the path is read: n = 130 with a path
  // length of 5 fails, since 133 are needed.
  if (pathLength == 0 || pathLength > kPathMax || n < kFixedHead + pathLength) return false;
  head.Path.assign(bytes + kFixedHead, pathLength);
  if (head.Path[0] != '/' && !(head.Path.size() > 2 && head.Path[1] == ':')) return false;
  headLength = kFixedHead + pathLength;
  return true;
}

uint32_t FieldsChanged(const std::string& before, const std::string& after) {
  uint32_t fields = 0;
  size_t b = 0, a = 0;
  while (b < before.size() && a < after.size()) {
    std::string x = LineAt(before, b), y = LineAt(after, a);
    // 1-based columns SwapColumn to two past the last comma the rule looks at.
    size_t from = SwapColumn - 1, to = CommaLastColumn + 2;
    // substr throws when its start lies past the end, so a line too short gives an empty field
    // instead.
    std::string fx = x.size() > from ? x.substr(from, to - from) : "";
    std::string fy = y.size() > from ? y.substr(from, to - from) : "";
    if (fx != fy) ++fields;
  }
  return fields;
}

size_t EntriesThatStay(const uint64_t* sizesNewestFirst, size_t count) {
  size_t kept = 0;
  uint64_t total = 0;
  while (kept < count && kept < kEntriesKept) {
    // Sizes of 70 MiB and 1 MiB keep one entry: the newest skips this test, then 71 exceeds 64.
    // The first that does not fit ends the count, even if an older one would fit.
    if (kept > 0 && total + sizesNewestFirst[kept] > kBytesKept) break;
    total += sizesNewestFirst[kept];
    ++kept;
  }
  return kept;
}

std::string MinuteText(int year, int month, int day, int hour, int minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
  return text;
}

}  // namespace history
