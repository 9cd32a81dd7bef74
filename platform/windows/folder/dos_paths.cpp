#include "platform/windows/folder/dos_paths.h"

#include <cstring>

#include "platform/shared/dos_names.h"
#include "platform/windows/folder/dos_errors.h"

namespace winfolder {

std::wstring Root;

namespace {

constexpr size_t kMaxDosPath = 127;
constexpr int kMaxDepth = 32;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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
  size_t length = std::strlen(path);
  if (length > kMaxDosPath) return kPathNotFound;
  const char* p = path;
  if (length >= 2 && p[1] == ':') {
    if (p[0] != 'C' && p[0] != 'c') return kInvalidDrive;
    p += 2;
  }
  if (IsSeparator(*p)) ++p;  // the root; a relative path starts there too
  std::wstring folders[kMaxDepth + 1];
  folders[0] = Root;
  int depth = 0;
  for (;;) {
    const char* end = p;
    while (*end != '\0' && !IsSeparator(*end)) ++end;
    size_t n = static_cast<size_t>(end - p);
    if (*end == '\0') {
      r.Last = p;
      r.LastLength = n;
      break;
    }
    if (n == 1 && p[0] == '.') {
      // stays in this folder
    } else if (n == 2 && p[0] == '.' && p[1] == '.') {
      if (depth == 0) return kPathNotFound;  // drive C: has nothing above its root
      --depth;
    } else {
      folder::DosName dos;
      if (depth == kMaxDepth || !folder::NormalizeDosComponent(p, n, dos)) return kPathNotFound;
      ListedEntry e;
      bool found;
      if (uint16_t error = LookUp(folders[depth], dos, e, found)) return error;
      if (!found || !(e.Attributes & 0x10 /* FILE_ATTRIBUTE_DIRECTORY */)) return kPathNotFound;
      folders[depth + 1] = folders[depth] + L"\\" + e.Host;
      ++depth;
    }
    p = end + 1;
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
