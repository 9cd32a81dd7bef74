// Folders of tens of thousands of listed files on the sim disk.
#pragma once
#include <cstdio>
#include <string>

#include "platform/sim/sim.h"

// A folder C:\<folder> holding count files of size 1 (or subfolders, with attribute
// 10h), in name order: the prefix, then the number in as many digits as fill eight
// characters ("00000000.DAT", "94000001.DAT").
inline void AddManyListedFiles(const std::string& folder, int count,
                               const std::string& prefix = "", uint8_t attribute = 0x20) {
  sim::AddFolder("C:\\" + folder);
  for (int i = 0; i < count; ++i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(8 - prefix.size()), i);
    const std::string path = "C:\\" + folder + "\\" + prefix + digits + ".DAT";
    if (attribute == 0x10)
      sim::AddFolder(path, attribute);
    else
      sim::AddListedFile(path, 1, attribute, sim::DosDate(1994, 4, 1), sim::DosTime(12, 0, 0));
  }
}
