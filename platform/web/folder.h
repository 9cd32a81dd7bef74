// Drive C: in the page: the folder the user picked, read through the page's script.
// Each folder's entries, as one reading found them, get their DOS names by the shared
// alias rule and are kept in DOS name order, so that the picker shows what the other
// programs show for the same folder.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/shared/dos_entry.h"
#include "platform/shared/dos_names.h"

namespace web {

struct ListedEntry {
  const char* Host;  // UTF-8, not terminated
  uint8_t HostLength;
  dos_entry::EntryInfo Info;
  folder::DosName Dos;
};

struct Listing {
  bool InUse = false;
  uint32_t Generation = 0;
  uint32_t LastUse = 0;
  char* HostPath = nullptr;  // '/' between names; "" the root
  uint32_t HostPathLength = 0;
  uint8_t* Bytes = nullptr;  // the page's encoding, which the names point into
  uint32_t ByteCount = 0;
  ListedEntry* Entries = nullptr;
  uint32_t Count = 0;
  uint32_t Capacity = 0;  // entries the block was obtained for
};

constexpr int kListingSlots = 4;
extern Listing Listings[kListingSlots];

// The listing of the folder at a host path. fresh: read now; otherwise one read before
// serves, so that a name resolves to the file that was listed under it. 0 or a DOS error.
uint16_t ListingOf(const char* hostPath, uint32_t length, bool fresh, Listing*& listing);

// The entry with this DOS name (upper case), or nullptr.
const ListedEntry* FindDosName(const Listing& listing, const folder::DosName& dos);

// Gives every entry its DOS name and sorts them by it: valid 8.3 names upper-cased (of
// names equal but for case, the first in byte order keeps it), the others aliases
// numbered per base and extension in byte order of the host names, never equal to a
// plain name. Device names, and names for which no number is left, are dropped. False
// when memory runs out.
bool AssignDosNames(ListedEntry* entries, uint32_t& count);

// A DOS path resolved on drive C:: the host path of the folder that holds its last
// component (into a buffer of kHostPathCapacity), and that component as given.
constexpr uint32_t kHostPathCapacity = 9 * 1024;
struct ResolvedPath {
  char* Folder;
  uint32_t FolderLength;
  int Depth;
  const char* Last;
  size_t LastLength;
};
uint16_t ResolveDosPath(const char* path, bool freshFolders, ResolvedPath& resolved);

// Memory for the backend's own records, apart from the program's heap.
void* BackendObtain(uint32_t size);
void BackendRelease(void* block, uint32_t size);

}  // namespace web
