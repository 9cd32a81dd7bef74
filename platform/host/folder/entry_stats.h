// What a search asks the disk about its entries, asked a batch at a time by a few
// threads: on a folder of thousands of files the stats are nearly all of a listing's
// time, and the kernel answers them side by side.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>

namespace folder {

struct EntryStat {
  bool Found;       // false: gone, a broken link, or what cannot be asked
  bool Folder;      // else a regular file; other kinds are not Found
  bool NoWriteBit;  // the mode has no write bit at all
  uint32_t Size;    // clamped to 7FFFFFFFh
  time_t Modified;
};

// Entries a batch holds: enough that the threads' start costs little, few enough that
// the results stay small.
constexpr uint32_t kStatBatch = 1024;

// Stats the named entries of the folder open as fd (names[i] a host name there; links
// followed), into stats[i]. Large batches are shared with helper threads, which block
// every signal; in a child made by fork, and when threads cannot be had, the caller
// does it all alone. Returns when every stat is in.
void StatEntries(int fd, const char* const* names, uint32_t count, EntryStat* stats);

}  // namespace folder
