// A DOS path on drive C: walked to the host path of its folder through the listings.
#include "platform/shared/dos_error_numbers.h"
#include "platform/shared/dos_path_walk.h"
#include "platform/web/folder.h"

namespace web {

namespace {

char hostPath[kHostPathCapacity];

}  // namespace

uint16_t ResolveDosPath(const char* path, bool freshFolders, ResolvedPath& r) {
  // The host path of the folder at each depth ends where the next one begins.
  static uint32_t ends[dos_path_walk::kMaxDepth + 1];
  ends[0] = 0;
  auto enter = [&](const folder::DosName& name, int depth) -> uint16_t {
    Listing* listing;
    if (uint16_t error = ListingOf(hostPath, ends[depth], freshFolders, listing)) return error;
    const ListedEntry* e = FindDosName(*listing, name);
    if (!e || !(e->Info.Attribute & dos_entry::kAttrDirectory)) return dos_error_numbers::kPathNotFound;
    uint32_t at = ends[depth];
    if (at + 1 + e->HostLength > kHostPathCapacity) return dos_error_numbers::kPathNotFound;
    if (at > 0) hostPath[at++] = '/';
    for (uint32_t i = 0; i < e->HostLength; ++i) hostPath[at++] = e->Host[i];
    ends[depth + 1] = at;
    return 0;
  };
  int depth = 0;
  if (uint16_t error = dos_path_walk::WalkDosPath(path, enter, depth, r.Last, r.LastLength)) return error;
  r.Folder = hostPath;
  r.FolderLength = ends[depth];
  r.Depth = depth;
  return 0;
}

}  // namespace web
