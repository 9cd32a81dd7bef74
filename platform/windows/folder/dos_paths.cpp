#include "platform/windows/folder/dos_paths.h"

#include <cstring>

#include "platform/shared/dos_names.h"
#include "platform/shared/dos_path_walk.h"
#include "platform/windows/folder/dos_errors.h"
#include "platform/windows/folder/link_trust.h"

namespace winfolder {

std::wstring Root;

namespace {

// The entry of a DOS name in a folder: the listing read before first, then the folder
// read anew when it is not there.
uint16_t LookUp(const std::wstring& folderPath, const folder::DosName& dos, ListedEntry& entry, bool& found) {
  found = false;
  for (bool fresh : {false, true}) {
    std::shared_ptr<const Listing> listing;
    if (uint16_t e = ListingOf(folderPath, fresh, listing)) return e;
    int i = FindDosName(*listing, dos);
    if (i >= 0) {
      entry = listing->Entries[static_cast<size_t>(i)];
      found = true;
      return 0;
    }
  }
  return 0;
}

}  // namespace

uint16_t ResolveFolder(const char* path, ResolvedFolder& r) {
  r = ResolvedFolder{};
  if (Root.empty()) return kPathNotFound;
  std::wstring folders[dos_path_walk::kMaxDepth + 1];
  folders[0] = Root;
  auto enter = [&folders](const folder::DosName& dos, int depth) -> uint16_t {
    ListedEntry e;
    bool found;
    if (uint16_t error = LookUp(folders[depth], dos, e, found)) return error;
    if (!found || !(e.Attributes & 0x10 /* FILE_ATTRIBUTE_DIRECTORY */)) return kPathNotFound;
    folders[depth + 1] = folders[depth] + L"\\" + e.Host;
    return ForeignFolderLink(folders[depth + 1]) ? kPathNotFound : 0;
  };
  int depth;
  if (uint16_t e = dos_path_walk::WalkDosPath(path, enter, depth, r.Last, r.LastLength)) return e;
  // A link or junction on the way leads out of drive C: whenever the folder reached does.
  std::wstring final;
  if (depth > 0 && FinalPath(folders[depth] + L"\\", final) && !InsideDrive(final)) {
    for (int i = 1; i <= depth; ++i)
      if (FolderLinkLeavesDrive(folders[i])) break;  // names the link in the note
    return kPathNotFound;
  }
  r.Host = folders[depth];
  r.Parent = depth > 0 ? folders[depth - 1] : std::wstring();
  r.Depth = depth;
  return 0;
}

uint16_t ResolveFinal(const char* path, std::wstring& host, bool& exists, ListedEntry& entry) {
  exists = false;
  ResolvedFolder r;
  if (uint16_t e = ResolveFolder(path, r)) return e;
  if (r.LastLength == 0) return kAccessDenied;  // names a folder
  folder::DosName dos;
  if (!folder::NormalizeDosComponent(r.Last, r.LastLength, dos)) return kFileNotFound;
  if (uint16_t e = LookUp(r.Host, dos, entry, exists)) return e;
  if (exists) {
    host = r.Host + L"\\" + entry.Host;
  } else {
    host = r.Host + L"\\" + ToWide(dos.Chars, std::strlen(dos.Chars));
  }
  return 0;
}

}  // namespace winfolder
