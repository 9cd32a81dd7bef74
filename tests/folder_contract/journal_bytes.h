// A journal in the shared layout (platform/shared/rewrite_journal.h), as a test plants it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/shared/rewrite_journal.h"

namespace folder_contract {

// The journal of the file name (device and inode its identity): its old bytes, its new
// ones, and its checksum (plus sumSlip, to make it wrong).
inline std::string JournalBytes(uint64_t device, uint64_t inode, const std::string& name, const std::string& old,
                                const std::string& fresh, uint64_t sumSlip = 0) {
  rewrite::JournalHead head{};
  head.Device = device;
  head.Inode = inode;
  head.OldLength = old.size();
  head.NewLength = fresh.size();
  head.NameLength = static_cast<uint32_t>(name.size());
  name.copy(head.Name, name.size());
  char header[rewrite::kJournalFixedHeader + rewrite::kJournalNameMax];
  std::string j(header, rewrite::EncodeJournalHead(head, header));
  j += old + fresh;
  uint64_t sum = rewrite::Checksum(rewrite::kChecksumStart, j.data(), j.size()) + sumSlip;
  return j.append(reinterpret_cast<const char*>(&sum), 8);
}

}  // namespace folder_contract
