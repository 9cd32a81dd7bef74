/*
 * Decides whether a file may be rewritten, or a folder listed or entered, when its path leads
 * through a link. ResolveForWrite compares where a path really ends with its folder's final path
 * plus its own name; a difference marks a link, which must pass the owner test and then the drive
 * test. Folder checks use the same two tests on reparse points. Refusals gather as lines in a
 * shared text until TakeLinkNotes empties it, and folder handles stay open between calls until
 * LetGoOfFolders.
 */
#include "platform/windows/folder/link_trust.h"

#include "platform/windows/win32.h"

#include <aclapi.h>

#include <cstdio>
#include <vector>

#include "platform/shared/shown_bytes.h"
#include "platform/windows/folder/dos_paths.h"
#include "platform/windows/folder/listing.h"

namespace winfolder {

namespace {

// Reason for the last refusal by ResolveForWrite, which empties it on entry; an empty text means
// nothing was refused.
char refusal[160];
std::string notes;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// "\\?\X:\a" as "X:\a", "\\?\UNC\s\x" as "\\s\x".
std::wstring PlainForm(const std::wstring& path) {
  // Tested first, because this prefix also begins with the shorter one below, which would leave
  // "UNC\s\x".
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Has no trailing backslash: "X:\a" gives "X:", so a caller opening the result must add one to
// reach the root.
std::wstring FolderPart(const std::wstring& host) { return host.substr(0, host.find_last_of(L'\\')); }

// The host path as the user knows it: below drive C:'s root, bytes a console would obey
// shown as \xNN.
std::string Shown(const std::wstring& host) {
  std::wstring below = host;
  // The backslash test keeps a root "X:\c" from matching "X:\cd\f".
  if (below.size() > Root.size() && SameText(below.substr(0, Root.size()), Root) && below[Root.size()] == L'\\')
    below = below.substr(Root.size() + 1);
  std::string shown, name = ToUtf8(below);
  for (size_t at = 0; at < name.size();) {
    char out[4];
    shown.append(out, ShowNameStep(name.data(), name.size(), at, out));
  }
  return shown;
}

void Note(const std::string& line) {
  // A line still waiting is not added twice, so a file refused repeatedly is told once.
  if (notes.find(line + "\n") == std::string::npos) notes += line + "\n";
}

// The owner of the link itself is the user, the administrators or the system.
bool OwnerTrusted(const std::wstring& host) {
  // Opens the link, not what it leads to, whose owner would say nothing about who made the link.
  // Backup semantics are needed for links to folders.
  HANDLE link = CreateFileW(host.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (link == INVALID_HANDLE_VALUE) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // owner points into descriptor, so that is freed only after the last comparison.
  DWORD got = GetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                              &descriptor);
  CloseHandle(link);
  if (got != ERROR_SUCCESS) return false;
  bool trusted = IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid);
  HANDLE token;
  if (!trusted && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    // Asks only for the size; the SID read next lies in the same buffer as TOKEN_USER.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
      trusted = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid) != FALSE;
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return trusted;
}

// Folders that files were written in, each held open without sharing delete, with its
// final path read from that handle: while held, neither it nor a folder above it can
// be renamed or removed, so its path still leads to it and the final path stays true.
struct HeldFolder {
  std::wstring Path, Final;
  HANDLE Handle = INVALID_HANDLE_VALUE;
};
constexpr size_t kHeldFolders = 4;
std::vector<HeldFolder> held;

bool FinalPathOfHandle(HANDLE h, std::wstring& final) {
  std::vector<wchar_t> path(MAX_PATH + 1);
  DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  // When the buffer is too small the result is the size needed, else the length without the
  // terminator. With 261 characters, a result of 300 means another try with 301.
  if (n >= path.size()) {
    path.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  }
  if (n == 0 || n >= path.size()) return false;
  // Trailing backslashes go, except that of a bare "X:\", so that names can be appended and
  // compared.
  final = PlainForm(std::wstring(path.data(), n));
  while (final.size() > 3 && final.back() == L'\\') final.pop_back();
  return true;
}

// The final path of the folder of files about to be written, once per folder held.
bool FolderFinalPath(const std::wstring& folder, std::wstring& final) {
  for (const HeldFolder& f : held)
    if (f.Path == folder) {
      final = f.Final;
      return true;
    }
  HeldFolder f;
  f.Path = folder;
  f.Handle = CreateFileW((folder + L"\\").c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f.Handle == INVALID_HANDLE_VALUE) return FinalPath(folder + L"\\", final);  // in use: asked each time
  if (!FinalPathOfHandle(f.Handle, f.Final)) {
    CloseHandle(f.Handle);
    return false;
  }
  final = f.Final;
  // The folder held longest makes room, however recently it was used. The list owns the handles,
  // and HeldFolder does not close them itself.
  if (held.size() == kHeldFolders) {
    CloseHandle(held.front().Handle);
    held.erase(held.begin());
  }
  held.push_back(f);
  return true;
}

}  // namespace

bool FinalPath(const std::wstring& host, std::wstring& final) {
  // No access rights are needed to ask for the name. Links are followed here, so a link whose
  // target is gone fails.
  HANDLE h = CreateFileW(host.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool found = FinalPathOfHandle(h, final);
  CloseHandle(h);
  return found;
}

bool InsideDrive(const std::wstring& final) {
  std::wstring root;
  // The root is resolved too, since it may itself lie behind a link and would then never match a
  // final path.
  if (!FinalPath(Root + L"\\", root)) return false;
  if (root.size() == 3 && root.back() == L'\\') root.pop_back();  // "X:\" itself
  if (final.size() < root.size() || !SameText(final.substr(0, root.size()), root)) return false;
  return final.size() == root.size() || final[root.size()] == L'\\';
}

// Returns 0 with target set to the path to write, or 5 with target unchanged and the reason in
// refusal.
uint16_t ResolveForWrite(const std::wstring& host, std::wstring& target) {
  refusal[0] = '\0';
  std::wstring file, folder;
  // What cannot be opened is no link this check must stop; the write will tell.
  if (!FinalPath(host, file) || !FolderFinalPath(FolderPart(host), folder)) {
    target = host;
    return 0;
  }
  std::wstring name = host.substr(host.find_last_of(L'\\') + 1);
  // Only a link in the last part counts: if X:\a leads to X:\b, then X:\a\f ends at X:\b\f, which
  // equals the folder's final path plus the name.
  if (SameText(file, folder + L"\\" + name)) {
    target = host;  // the file itself, in its own folder
    return 0;
  }
  if (!OwnerTrusted(host)) {
    std::snprintf(refusal, sizeof refusal, "a symbolic link made by another user, not followed for a rewrite");
  } else if (!InsideDrive(file)) {
    std::snprintf(refusal, sizeof refusal, "a symbolic link to a file outside drive C:, not followed for a rewrite");
  } else {
    target = file;
    return 0;
  }
  Note("nameconv: " + Shown(host) + " was not rewritten: it is " + refusal + "; the file it leads to is untouched");
  return 5;  // access denied
}

bool FolderLinkLeavesDrive(const std::wstring& host) {
  std::wstring final;
  if (!FinalPath(host, final)) return false;  // gone: not this check's to refuse
  // Being inside the drive is not enough: a link there made by another user also gives true.
  if (InsideDrive(final)) return ForeignFolderLink(host);
  Note("nameconv: " + Shown(host) + " is a symbolic link to a folder outside drive C:; it is neither listed nor entered");
  return true;
}

bool ForeignLinkOnPath(const std::wstring& folder) {
  // Starts past "X:\" and tests each longer prefix: for X:\a\b first X:\a, then the whole path. A
  // prefix that does not exist is passed over.
  for (size_t at = folder.find_first_of(L"\\/", 3); at != std::wstring::npos || !folder.empty();) {
    std::wstring prefix = at == std::wstring::npos ? folder : folder.substr(0, at);
    DWORD attributes = GetFileAttributesW(prefix.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !OwnerTrusted(prefix))
      return true;
    if (at == std::wstring::npos) break;
    at = folder.find_first_of(L"\\/", at + 1);
  }
  return false;
}

bool ForeignFolderLink(const std::wstring& host) {
  DWORD attributes = GetFileAttributesW(host.c_str());
  // Attributes are looked at first, so ordinary folders are never opened for their owner.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) || OwnerTrusted(host))
    return false;
  Note("nameconv: " + Shown(host) + " is a symbolic link made by another user; it is neither listed nor entered");
  return true;
}

void LetGoOfFolders() {
  for (const HeldFolder& f : held) CloseHandle(f.Handle);
  held.clear();
}

// Points at the shared buffer, so the text changes with the next ResolveForWrite.
const char* LinkRefusal() { return refusal; }
void ForgetLinkRefusal() { refusal[0] = '\0'; }

void NoteForUser(const std::string& line) { Note(line); }
std::string ShownPath(const std::wstring& host) { return Shown(host); }

std::string TakeLinkNotes() {
  std::string taken;
  // The swap leaves the shared text empty, so a line told before can be noted again.
  taken.swap(notes);
  return taken;
}

}  // namespace winfolder
