#include "platform/windows/folder/replacement.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/windows/folder/dos_errors.h"
#include "platform/windows/windows_backend.h"

namespace winfolder {

namespace {

struct Replacement {
  bool InUse = false;
  std::wstring Target, Temporary;
  HANDLE File = INVALID_HANDLE_VALUE;
  bool Existed = false;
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

constexpr char kJournalMagic[8] = {'N', 'C', 'J', 'O', 'U', 'R', '1', '\0'};

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

uint16_t LastDosError() { return DosErrorFromWindows(GetLastError()); }

// Temporary files of runs that ended without removing them ("nameconv-PID-N.tmp" of
// a process that is gone).
void RemoveLeftovers(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder + L"\\nameconv-*.tmp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    unsigned long pid = 0;
    if (swscanf(found.cFileName, L"nameconv-%lu-", &pid) != 1) continue;
    if (pid == GetCurrentProcessId()) continue;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    bool alive = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (process) CloseHandle(process);
    if (!alive) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  } while (FindNextFileW(h, &found));
  FindClose(h);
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

// The journal: magic, the old length (8 bytes), the old bytes; written under a
// temporary name, flushed, then renamed, so that a journal under its own name is whole.
bool WriteJournal(const std::wstring& target, const std::vector<char>& old) {
  std::wstring journal = JournalOf(target), part = journal + L".tmp";
  if (InjectedFailure()) return false;
  HANDLE f = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  uint64_t length = old.size();
  bool ok = WriteAll(f, kJournalMagic, sizeof kJournalMagic) &&
            WriteAll(f, reinterpret_cast<const char*>(&length), sizeof length) &&
            WriteAll(f, old.data(), old.size()) && !InjectedFailure() && FlushFileBuffers(f);
  DWORD error = GetLastError();
  CloseHandle(f);
  if (ok && !InjectedFailure() &&
      MoveFileExW(part.c_str(), journal.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error = GetLastError();
  DeleteFileW(part.c_str());
  SetLastError(error);
  return false;
}

uint16_t ReplaceInPlace(Replacement& r) {
  std::vector<char> old, fresh;
  if (!ReadWhole(r.Target, old) || !ReadWhole(r.Temporary, fresh)) return LastDosError();
  if (!WriteJournal(r.Target, old)) return LastDosError();
  if (!RewriteInPlace(r.Target, fresh)) {
    uint16_t error = LastDosError();
    // Put the old bytes back now; if even that fails, the journal does it next time.
    if (RewriteInPlace(r.Target, old)) DeleteFileW(JournalOf(r.Target).c_str());
    return error;
  }
  if (InjectedFailure() || !DeleteFileW(JournalOf(r.Target).c_str())) {
    // The journal left would undo the new bytes at the next open: undo them now, so that
    // the file is the old one either way, and say that it was not rewritten.
    uint16_t error = LastDosError();
    if (RewriteInPlace(r.Target, old)) DeleteFileW(JournalOf(r.Target).c_str());
    return error;
  }
  return 0;
}

void Release(Replacement& r) {
  if (r.File != INVALID_HANDLE_VALUE) CloseHandle(r.File);
  r.File = INVALID_HANDLE_VALUE;
  if (!r.Temporary.empty()) DeleteFileW(r.Temporary.c_str());
  r = Replacement{};
}

}  // namespace

std::wstring JournalOf(const std::wstring& target) { return target + L".ncj"; }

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
  RemoveLeftovers(folder);
  wchar_t name[64];
  swprintf(name, 64, L"\\nameconv-%lu-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
           ++replacementSerial);
  std::wstring temporary = folder + name;
  HANDLE f = INVALID_HANDLE_VALUE;
  if (!InjectedFailure())
    f = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    uint16_t error = LastDosError();
    return error == kFileNotFound ? kPathNotFound : error;
  }
  AcquireSRWLockExclusive(&lock);
  Replacement& r = replacements[slot];
  r.InUse = true;
  r.Target = target;
  r.Temporary = temporary;
  r.File = f;
  r.Existed = exists;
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
  if (error == 0 && (InjectedFailure() || !FlushFileBuffers(r.File))) error = LastDosError();
  if (error == 0 && (InjectedFailure() || !CloseHandle(r.File))) error = LastDosError();
  else if (error == 0) r.File = INVALID_HANDLE_VALUE;
  if (error == 0 && r.Existed) {
    HANDLE t = CreateFileW(r.Target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    bool linked = t != INVALID_HANDLE_VALUE && GetFileInformationByHandle(t, &info) && info.nNumberOfLinks > 1;
    if (t != INVALID_HANDLE_VALUE) CloseHandle(t);
    if (linked) {
      error = ReplaceInPlace(r);
    } else if (InjectedFailure() ||
               !ReplaceFileW(r.Target.c_str(), r.Temporary.c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
      // Without a backup name, a failed ReplaceFileW leaves the old file in place.
      DWORD attributes = GetFileAttributesW(r.Target.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(r.Temporary.c_str(), attributes);
      if (InjectedFailure() || !MoveFileExW(r.Temporary.c_str(), r.Target.c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = LastDosError();
    }
  } else if (error == 0) {
    if (InjectedFailure() || !MoveFileExW(r.Temporary.c_str(), r.Target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      error = LastDosError();
    } else if (r.Attribute & 0x07) {
      SetFileAttributesW(r.Target.c_str(), r.Attribute & 0x07);  // read-only, hidden, system
    }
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

bool PlayBackJournal(const std::wstring& target) {
  DeleteFileW((JournalOf(target) + L".tmp").c_str());  // never committed: the file is untouched
  std::vector<char> journal;
  if (GetFileAttributesW(JournalOf(target).c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  if (!ReadWhole(JournalOf(target), journal) || journal.size() < 16 ||
      std::memcmp(journal.data(), kJournalMagic, 8) != 0)
    return false;
  uint64_t length;
  std::memcpy(&length, journal.data() + 8, 8);
  if (length != journal.size() - 16) return false;
  std::vector<char> old(journal.begin() + 16, journal.end());
  return RewriteInPlace(target, old) && DeleteFileW(JournalOf(target).c_str());
}

}  // namespace winfolder

void windows::AbandonPendingReplacements() { winfolder::AbandonAllReplacements(); }
