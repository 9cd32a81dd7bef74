/*
 * Tells from a name's spelling alone whether it belongs to a file that a rewrite keeps beside its
 * target, and passes leftover journals on for playback. The public name checks compare the common
 * prefix first, then leave the digits and the suffix to a helper for each form. Nothing is opened
 * here; only CleanLeftover can lead to a change in the folder, through PlayBackJournal.
 */
#include "platform/host/folder/leftovers.h"

#include <cstring>

#include "platform/host/folder/journal.h"

namespace folder {

namespace {

constexpr char kPrefix[] = ".nameconv-";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;

bool AllOf(const char* s, size_t n, const char* set) {
  if (n == 0) return false;
  // strchr also finds the terminator of set, so a NUL in s has to be turned down by its own test.
  for (size_t i = 0; i < n; ++i)
    if (std::strchr(set, s[i]) == nullptr || s[i] == '\0') return false;
  return true;
}

bool HasSuffix(const char* name, size_t length, const char* suffix) {
  size_t n = std::strlen(suffix);
  return length > n && std::memcmp(name + length - n, suffix, n) == 0;
}

// ".nameconv-<pid>-<n>" and then suffix.
bool IsRunFileName(const char* name, size_t length, const char* suffix) {
  size_t suffixLength = std::strlen(suffix);
  if (length >= kLeftoverNameMax || !HasSuffix(name, length, suffix)) return false;
  const char* body = name + kPrefixLength;
  // For ".nameconv-123-4.tmp" the length is 19, so the body is 19 - 10 - 4 = 5 bytes, "123-4",
  // with the dash at 3. A second dash would fall into the last part and fail its digit test.
  size_t bodyLength = length - kPrefixLength - suffixLength;
  const char* dash = static_cast<const char*>(std::memchr(body, '-', bodyLength));
  if (!dash) return false;
  size_t pidLength = static_cast<size_t>(dash - body);
  return AllOf(body, pidLength, "0123456789") && AllOf(dash + 1, bodyLength - pidLength - 1, "0123456789");
}

bool IsJournalName(const char* name, size_t length) {
  return length < kLeftoverNameMax && HasSuffix(name, length, ".jnl") &&
         AllOf(name + kPrefixLength, length - kPrefixLength - 4, "0123456789abcdef");
}

}  // namespace

bool IsLeftoverName(const char* name, size_t length) {
  if (length <= kPrefixLength || std::memcmp(name, kPrefix, kPrefixLength) != 0) return false;
  return IsRunFileName(name, length, ".tmp") || IsRunFileName(name, length, ".jtmp") || IsJournalName(name, length);
}

bool IsTempFileName(const char* name) {
  size_t n = std::strlen(name);
  return n > kPrefixLength && std::memcmp(name, kPrefix, kPrefixLength) == 0 && IsRunFileName(name, n, ".tmp");
}

bool IsJournalWorkName(const char* name) {
  size_t n = std::strlen(name);
  return n > kPrefixLength && std::memcmp(name, kPrefix, kPrefixLength) == 0 && IsRunFileName(name, n, ".jtmp");
}

bool IsJournalFileName(const char* name) {
  size_t n = std::strlen(name);
  return n > kPrefixLength && std::memcmp(name, kPrefix, kPrefixLength) == 0 && IsJournalName(name, n);
}

bool CleanLeftover(int folderFd, const char* name) {
  // Temporary files are removed only through the record that names them, at start: a
  // name alone does not prove a file the program's own.
  return IsJournalName(name, std::strlen(name)) && PlayBackJournal(folderFd, name);
}

}  // namespace folder
