#include "platform/windows/folder/replacement.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/shared/rewrite_journal.h"
#include "platform/shared/rewrite_steps.h"
#include "platform/windows/folder/dos_errors.h"
#include "platform/windows/folder/history_store.h"
#include "platform/windows/folder/link_trust.h"
#include "platform/windows/folder/listing.h"
#include "platform/windows/windows_backend.h"

namespace winfolder {

namespace {

struct Replacement {
  bool InUse = false;
  std::wstring Target, Temporary;
  HANDLE File = INVALID_HANDLE_VALUE;
  bool Existed = false;
  FileStamp Old;  // the file when the rewrite began
  bool Marked = false;  // the temporary file goes with its handle until it is kept
  uint16_t Attribute = 0;
  uint16_t WriteError = 0;
};

constexpr int kReplacements = 16;
Replacement replacements[kReplacements];
SRWLOCK lock = SRWLOCK_INIT;  // the control handler's thread may abandon them
unsigned replacementSerial = 0;

unsigned failAt = 0;
uint32_t failWith = 0;
unsigned steps = 0;

// The layout of journals before they had a checksum and their file's identity: one
// may hold a file's only old bytes, but nothing shows whether the file changed since.
constexpr char kFirstJournalMagic[8] = {'N', 'C', 'J', 'O', 'U', 'R', '1', '\0'};

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

uint16_t LastDosError() { return DosErrorFromWindows(GetLastError()); }

// While a file of the run's is being written it is marked for deletion, so that it goes
// with its handle however the run ends (a kill included); it is kept only once whole.
// A file of that name that is not the run's own is never removed by its name.
bool DeleteWithHandle(HANDLE file, bool remove) {
  if (!remove && InjectedFailure()) return false;
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool WriteAll(HANDLE file, const char* bytes, size_t count) {
  while (count > 0) {
    DWORD chunk = count > (1u << 20) ? (1u << 20) : static_cast<DWORD>(count), done = 0;
    if (InjectedFailure() || !WriteFile(file, bytes, chunk, &done, nullptr) || done == 0) return false;
    bytes += done;
    count -= done;
  }
  return true;
}

bool ReadWhole(const std::wstring& path, std::vector<char>& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart < (1ll << 31);
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t at = 0;
    while (ok && at < bytes.size()) {
      DWORD done = 0;
      ok = ReadFile(f, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &done, nullptr) && done > 0;
      at += done;
    }
  }
  CloseHandle(f);
  return ok;
}

// Writes bytes over the file as it stands (keeping its identity), cut to their length.
bool RewriteInPlace(const std::wstring& target, const std::vector<char>& bytes) {
  if (InjectedFailure()) return false;
  HANDLE f = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(f, bytes.data(), bytes.size()) && !InjectedFailure() && SetEndOfFile(f) &&
            !InjectedFailure() && FlushFileBuffers(f);
  DWORD error = GetLastError();
  CloseHandle(f);
  SetLastError(error);
  return ok;
}

// Gives the open file another name in its folder, never over a file of that name.
bool RenameByHandle(HANDLE file, const std::wstring& to) {
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, to.data(), to.size() * sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

// The journal (rewrite_journal.h): written under a name of this run's, marked for
// deletion until it is whole and flushed, then given its name beside the file, never
// over another file of that name.
bool WriteJournal(const std::wstring& target, const FileStamp& stamp, const std::vector<char>& old,
                  const std::vector<char>& fresh) {
  std::wstring journal = JournalOf(target);
  wchar_t suffix[48];
  swprintf(suffix, 48, L".%lu-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()), ++replacementSerial);
  std::wstring part = journal + suffix;
  std::string leaf = ToUtf8(target.substr(target.find_last_of(L'\\') + 1));
  rewrite::JournalHead head{};
  head.Device = stamp.Volume;
  head.Inode = stamp.Index;
  head.OldLength = old.size();
  head.NewLength = fresh.size();
  head.NameLength = static_cast<uint32_t>(leaf.size());
  if (leaf.size() > rewrite::kJournalNameMax) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::memcpy(head.Name, leaf.data(), leaf.size());
  char header[rewrite::kJournalFixedHeader + rewrite::kJournalNameMax];
  size_t headerLength = rewrite::EncodeJournalHead(head, header);
  uint64_t sum = rewrite::Checksum(rewrite::kChecksumStart, header, headerLength);
  sum = rewrite::Checksum(sum, old.data(), old.size());
  sum = rewrite::Checksum(sum, fresh.data(), fresh.size());
  if (InjectedFailure()) return false;
  HANDLE f = CreateFileW(part.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool marked = DeleteWithHandle(f, true);
  bool ok = WriteAll(f, header, headerLength) && WriteAll(f, old.data(), old.size()) &&
            WriteAll(f, fresh.data(), fresh.size()) && WriteAll(f, reinterpret_cast<const char*>(&sum), 8) &&
            !InjectedFailure() && FlushFileBuffers(f);
  // Named while still marked, so that a stop before it is kept leaves nothing behind.
  bool named = ok && marked && !InjectedFailure() && RenameByHandle(f, journal);
  ok = ok && (!marked || DeleteWithHandle(f, false)) && (!named || FlushFileBuffers(f));
  DWORD error = GetLastError();
  CloseHandle(f);  // removes it when it is still marked
  if (ok && named) return true;
  if (ok && !InjectedFailure() && MoveFileExW(part.c_str(), journal.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  error = GetLastError();
  if (ok || !marked) DeleteFileW(part.c_str());  // this run's own file, made new above
  SetLastError(error);
  return false;
}

// A rewrite in place under way: the file's old bytes and its new ones, read whole.
struct InPlaceRun {
  Replacement& R;
  std::vector<char> Old, Fresh;
};
InPlaceRun& of(void* self) { return *static_cast<InPlaceRun*>(self); }

// The shared steps over Windows calls. The journal beside the file is what finds it
// again, so there is no record to sync; a journal that cannot be removed is not marked
// done but undone, so that nothing is left beside the file.
uint16_t ReplaceInPlace(Replacement& r) {
  InPlaceRun run{r, {}, {}};
  rewrite::InPlaceCalls calls{
      &run,
      [](void*, rewrite::Phase) {},
      [](void* self) -> uint16_t {
        InPlaceRun& run = of(self);
        if (!ReadWhole(run.R.Target, run.Old) || !ReadWhole(run.R.Temporary, run.Fresh)) return LastDosError();
        return WriteJournal(run.R.Target, run.R.Old, run.Old, run.Fresh) ? 0 : LastDosError();
      },
      [](void*) { return true; },
      // Another program's bytes written since the file was read are never written over.
      [](void* self) {
        FileStamp now;
        return StampOf(of(self).R.Target, now) && SameStamp(now, of(self).R.Old);
      },
      [](void* self) { DeleteFileW(JournalOf(of(self).R.Target).c_str()); },
      [](void* self) { return RewriteInPlace(of(self).R.Target, of(self).Fresh); },
      [](void*) { return true; },  // the file is held without FILE_SHARE_DELETE while it is written
      [](void* self) { return !InjectedFailure() && DeleteFileW(JournalOf(of(self).R.Target).c_str()) != 0; },
      [](void*) { return false; },
      // If even that fails, the journal does it at the next open.
      [](void* self) {
        if (RewriteInPlace(of(self).R.Target, of(self).Old)) DeleteFileW(JournalOf(of(self).R.Target).c_str());
      },
      [](void*, bool) {},
      [](void*) { return LastDosError(); },
      [](void*) { return kAccessDenied; },
  };
  return rewrite::RewriteInPlace(calls);
}

void Release(Replacement& r) {
  if (r.File != INVALID_HANDLE_VALUE) CloseHandle(r.File);
  r.File = INVALID_HANDLE_VALUE;
  if (!r.Temporary.empty()) DeleteFileW(r.Temporary.c_str());
  r = Replacement{};
}

}  // namespace

std::wstring JournalOf(const std::wstring& target) { return target + L".ncj"; }

bool StampOfHandle(HANDLE file, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  stamp.Volume = info.dwVolumeSerialNumber;
  stamp.Index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.Size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.LastWrite = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                    info.ftLastWriteTime.dwLowDateTime;
  stamp.Links = info.nNumberOfLinks;
  return true;
}

bool StampOf(const std::wstring& path, FileStamp& stamp) {
  HANDLE f = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = StampOfHandle(f, stamp);
  DWORD error = GetLastError();
  CloseHandle(f);
  SetLastError(error);
  return ok;
}

void InjectFailure(unsigned nth, uint32_t error) {
  failAt = nth;
  failWith = error;
  steps = 0;
}

bool InjectedFailure() {
  ++steps;
  if (failAt == 0 || steps != failAt) return false;
  if (failWith == kEndTheRun) TerminateProcess(GetCurrentProcess(), 0xC000013A);
  SetLastError(failWith);
  return true;
}

unsigned StepsTaken() { return steps; }

uint16_t BeginReplacement(const std::wstring& target, bool exists, uint16_t attribute, int& index, HANDLE& file) {
  AcquireSRWLockExclusive(&lock);
  int slot = -1;
  for (int i = 0; i < kReplacements && slot < 0; ++i)
    if (!replacements[i].InUse) slot = i;
  ReleaseSRWLockExclusive(&lock);
  if (slot < 0) return kTooManyOpenFiles;
  std::wstring folder = FolderOf(target);
  FileStamp old;
  if (exists && !StampOf(target, old)) {
    uint16_t error = LastDosError();
    return error == kFileNotFound ? kAccessDenied : error;
  }
  wchar_t name[64];
  swprintf(name, 64, L"\\nameconv-%lu-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
           ++replacementSerial);
  std::wstring temporary = folder + name;
  HANDLE f = INVALID_HANDLE_VALUE;
  if (!InjectedFailure())
    f = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    uint16_t error = LastDosError();
    return error == kFileNotFound ? kPathNotFound : error;
  }
  bool marked = DeleteWithHandle(f, true);  // where the file system cannot, the run's end removes it
  AcquireSRWLockExclusive(&lock);
  Replacement& r = replacements[slot];
  r.InUse = true;
  r.Target = target;
  r.Temporary = temporary;
  r.File = f;
  r.Existed = exists;
  r.Old = old;
  r.Marked = marked;
  r.Attribute = attribute;
  r.WriteError = 0;
  ReleaseSRWLockExclusive(&lock);
  index = slot;
  file = f;
  return 0;
}

void NoteWriteFailure(int index, uint16_t error) {
  if (index >= 0 && index < kReplacements && replacements[index].WriteError == 0)
    replacements[index].WriteError = error;
}

uint16_t FinishReplacement(int index) {
  AcquireSRWLockExclusive(&lock);
  Replacement& r = replacements[index];
  if (!r.InUse) {  // abandoned meanwhile
    ReleaseSRWLockExclusive(&lock);
    return kInvalidHandle;
  }
  uint16_t error = r.WriteError;
  if (error == 0) {
    rewrite::FinishCalls calls{
        &r,
        // Flushed, kept (no longer delete-pending) and closed: then it can be read by its
        // name for the history and take the old file's place.
        [](void* self, bool) {
          Replacement& r = *static_cast<Replacement*>(self);
          if (InjectedFailure() || !FlushFileBuffers(r.File)) return false;
          if (r.Marked && !DeleteWithHandle(r.File, false)) return false;
          if (InjectedFailure() || !CloseHandle(r.File)) return false;
          r.File = INVALID_HANDLE_VALUE;
          return true;
        },
        [](void* self, bool) {
          Replacement& r = *static_cast<Replacement*>(self);
          HistoryBeforeReplacing(r.Target, r.Old, r.Temporary);
        },
        [](void* self) {
          Replacement& r = *static_cast<Replacement*>(self);
          FileStamp now;
          return StampOf(r.Target, now) && SameStamp(now, r.Old);
        },
        [](void*) -> uint16_t { return kAccessDenied; },  // Windows keeps no group
        [](void* self) -> uint16_t {
          Replacement& r = *static_cast<Replacement*>(self);
          if (InjectedFailure() || !MoveFileExW(r.Temporary.c_str(), r.Target.c_str(), MOVEFILE_WRITE_THROUGH))
            return LastDosError();
          if (r.Attribute & 0x07) SetFileAttributesW(r.Target.c_str(), r.Attribute & 0x07);  // read-only, hidden, system
          return 0;
        },
        [](void* self) -> uint16_t {
          Replacement& r = *static_cast<Replacement*>(self);
          if (!InjectedFailure() &&
              ReplaceFileW(r.Target.c_str(), r.Temporary.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr))
            return 0;
          // Without a backup name, a failed ReplaceFileW leaves the old file in place.
          DWORD attributes = GetFileAttributesW(r.Target.c_str());
          if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(r.Temporary.c_str(), attributes);
          if (InjectedFailure() ||
              !MoveFileExW(r.Temporary.c_str(), r.Target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return LastDosError();
          return 0;
        },
        [](void* self) { return ReplaceInPlace(*static_cast<Replacement*>(self)); },
        [](void* self, bool replaced) { HistoryAfterReplacing(replaced, static_cast<Replacement*>(self)->Target); },
        [](void*) { return LastDosError(); },
        // Another program changed or replaced it meanwhile: it stays as that program left it.
        [](void*) -> uint16_t { return kAccessDenied; },
    };
    // ReplaceFileW keeps the old file's security: its owner is always kept. The links
    // are those of the file as it was read; the last check refuses it if they changed.
    rewrite::Way way = rewrite::ChooseWay(r.Existed, r.Old.Links, true, false);
    error = rewrite::FinishSteps(calls, r.Existed, way);
  }
  if (error == kFileNotFound) error = kPathNotFound;
  Release(r);  // removes the temporary file when it is still there
  ReleaseSRWLockExclusive(&lock);
  return error;
}

void AbandonReplacement(int index) {
  if (index < 0 || index >= kReplacements) return;
  AcquireSRWLockExclusive(&lock);
  if (replacements[index].InUse) Release(replacements[index]);
  ReleaseSRWLockExclusive(&lock);
}

void AbandonAllReplacements() {
  for (int i = 0; i < kReplacements; ++i) AbandonReplacement(i);
}

bool writesNothing = false;

bool PlayBackJournal(const std::wstring& target) {
  std::wstring journal = JournalOf(target);
  if (GetFileAttributesW(journal.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  std::vector<char> bytes, file;
  rewrite::JournalFacts facts = {};
  facts.UsersOwn = true;  // files here have no owner of the program's kind
  facts.Readable = ReadWhole(journal, bytes);
  rewrite::JournalHead head{};
  facts.Head = rewrite::HeadReading::kNotOurs;
  if (facts.Readable && bytes.size() >= 8 && std::memcmp(bytes.data(), kFirstJournalMagic, 8) == 0)
    return false;  // kept, and its file not used: it may hold the file's only old bytes
  if (facts.Readable) facts.Head = rewrite::ParseJournalHead(bytes.data(), bytes.size(), bytes.size(), head);
  if (facts.Head == rewrite::HeadReading::kOurs) {
    // The journal of this very file: its name, and then its identity.
    std::string leaf = ToUtf8(target.substr(target.find_last_of(L'\\') + 1));
    if (leaf != head.Name) facts.Head = rewrite::HeadReading::kDamaged;
  }
  if (facts.Head == rewrite::HeadReading::kOurs) {
    uint64_t stored;
    std::memcpy(&stored, bytes.data() + head.SumAt(), 8);
    facts.ChecksumMatches = rewrite::Checksum(rewrite::kChecksumStart, bytes.data(), head.SumAt()) == stored;
    FileStamp now;
    facts.FileThere = StampOf(target, now) || GetLastError() != ERROR_FILE_NOT_FOUND;
    facts.SameFile = facts.FileThere && now.Volume == head.Device && now.Index == head.Inode;
    if (facts.SameFile) {
      facts.Readable = ReadWhole(target, file);
      const char* old = bytes.data() + head.OldAt();
      const char* fresh = bytes.data() + head.NewAt();
      size_t n = file.size();
      facts.LeftByRewrite = rewrite::LengthLeftByRewrite(head, n) &&
                            rewrite::PieceLeftByRewrite(file.data(), n, old, n < head.OldLength ? n : head.OldLength,
                                                        fresh, n < head.NewLength ? n : head.NewLength);
    }
  }
  rewrite::Recovery recovery = rewrite::DecideRecovery(facts);
  if (writesNothing && (recovery == rewrite::Recovery::kPlayBack || recovery == rewrite::Recovery::kRemove)) {
    std::string file = ShownPath(target);
    NoteForUser(recovery == rewrite::Recovery::kPlayBack
                    ? "nameconv: dry run: a real run would put the bytes of " + file +
                          " back from before an interrupted rewrite"
                    : "nameconv: dry run: a real run would remove the finished journal of " + file);
    return false;  // the file is not used in this run: its journal still stands beside it
  }
  switch (recovery) {
    case rewrite::Recovery::kPlayBack: {
      std::vector<char> old(bytes.begin() + static_cast<ptrdiff_t>(head.OldAt()),
                            bytes.begin() + static_cast<ptrdiff_t>(head.NewAt()));
      return RewriteInPlace(target, old) && DeleteFileW(journal.c_str());
    }
    case rewrite::Recovery::kRemove:
      return DeleteFileW(journal.c_str()) != 0;
    case rewrite::Recovery::kKeep:
      return true;
    case rewrite::Recovery::kKeepAndBlock:
      break;
  }
  return false;
}

}  // namespace winfolder

void windows::AbandonPendingReplacements() { winfolder::AbandonAllReplacements(); }
void windows::SetDryRun(bool dry) { winfolder::writesNothing = dry; }
