// Any set of host names in: distinct, valid DOS names out, each resolving back to its
// own host name, the same whatever order the host lists the names in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/shared/dos_names.h"
#include "platform/host/folder/name_table.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool ValidDosName(const char* s) {
  size_t n = std::strlen(s);
  const char* dot = std::strchr(s, '.');
  size_t base = dot ? static_cast<size_t>(dot - s) : n;
  if (base < 1 || base > 8) return false;
  if (dot && (n - base - 1 < 1 || n - base - 1 > 3 || std::strchr(dot + 1, '.'))) return false;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '.') continue;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!folder::IsShortNameChar(c) || (c >= 'a' && c <= 'z')) return false;
  }
  return !folder::IsDeviceName(s, n);
}

// (DOS name, host name) pairs of a table built from names in the given order.
std::vector<std::pair<std::string, std::string>> Build(const std::vector<std::string>& names,
                                                       folder::NameTable& table) {
  for (const std::string& n : names) Check(folder::AddHostName(table, n.data(), n.size(), 8));
  Check(folder::AssignDosNames(table));
  std::vector<std::pair<std::string, std::string>> pairs;
  for (uint32_t i = 0; i < table.Count; ++i)
    pairs.push_back({table.Entries[i].Dos.Chars, folder::HostName(table, table.Entries[i])});
  return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Names are separated by '/' (which no host name holds); NUL bytes are dropped.
  std::set<std::string> unique;
  std::string current;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '/') {
      if (!current.empty() && current.size() <= 255 && current != "." && current != "..") unique.insert(current);
      current.clear();
    } else if (data[i] != 0) {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<std::string> names(unique.begin(), unique.end());

  folder::NameTable forward, backward;
  auto pairs = Build(names, forward);
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  Check(Build(reversed, backward) == pairs);  // stable: the order of listing does not matter

  std::set<std::string> hosts;
  for (uint32_t i = 0; i < forward.Count; ++i) {
    const folder::NameEntry& e = forward.Entries[i];
    Check(ValidDosName(e.Dos.Chars));
    if (i > 0) Check(std::memcmp(forward.Entries[i - 1].Dos.Chars, e.Dos.Chars, sizeof e.Dos.Chars) < 0);
    Check(folder::FindDosName(forward, e.Dos) == static_cast<int32_t>(i));
    // As a DOS path would name it, in lower case: the same entry.
    std::string lower = e.Dos.Chars;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    folder::DosName dos;
    Check(folder::NormalizeDosComponent(lower.data(), lower.size(), dos));
    Check(folder::FindDosName(forward, dos) == static_cast<int32_t>(i));
    hosts.insert(folder::HostName(forward, e));
  }
  // Every name is listed but a device name.
  for (const std::string& n : names) {
    bool device = folder::IsShortName(n.data(), n.size()) && folder::IsDeviceName(n.data(), n.size());
    Check(hosts.count(n) == (device ? 0u : 1u));
  }
  folder::FreeNameTable(forward);
  folder::FreeNameTable(backward);
  return 0;
}
