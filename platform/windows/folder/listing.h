// The entries of one Windows folder and the DOS names they go by, in DOS name order.
// The names come from the host names alone by the shared alias rule (never the volume's
// own short names, which differ from system to system), so that the host and Windows
// builds show the same names for the same folder.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared/dos_names.h"

namespace winfolder {

struct ListedEntry {
  std::wstring Host;     // the name on the volume
  std::string HostUtf8;  // the same as UTF-8: what the alias rule reads
  folder::DosName Dos{};
  uint32_t Attributes = 0;  // Windows' own
  uint64_t Size = 0;
  uint64_t Written = 0;  // UTC file time
};

struct Listing {
  std::wstring Folder;  // the host path, no trailing backslash
  std::vector<ListedEntry> Entries;
  uint32_t Generation = 0;
};

// Gives every entry its DOS name and sorts them by it: valid 8.3 names upper-cased (of
// names equal but for case, the first in byte order keeps it), the others aliases
// numbered per base and extension in byte order of the host names, never equal to a
// plain name. Device names, and names for which no number is left, are dropped.
void AssignDosNames(std::vector<ListedEntry>& entries);

// Index of the entry with this DOS name (upper case), or -1.
int FindDosName(const Listing& listing, const folder::DosName& dos);

// The listing of a host folder. fresh: read now; otherwise a listing read before
// serves, so that a name resolves to the file that was listed under it. 0 or a DOS
// error (3 when the folder cannot be read).
uint16_t ListingOf(const std::wstring& folder, bool fresh, std::shared_ptr<const Listing>& listing);

// Forgets every listing (start-up, tests).
void ForgetListings();

// With once set, a listing read before serves even where a fresh one is asked for: in
// a batch, whose files were all named before it began, no file lists its folder again.
void ListEachFolderOnce(bool once);

// UTF-16 and UTF-8 of names (an unpaired surrogate becomes U+FFFD).
std::string ToUtf8(const std::wstring& wide);
std::wstring ToWide(const char* utf8, size_t length);

}  // namespace winfolder
