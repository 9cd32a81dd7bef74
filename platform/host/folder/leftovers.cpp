#include "platform/host/folder/leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace folder {

bool PlayBackJournal(int folderFd, const char* journalName);  // journal.cpp

namespace {

constexpr char kPrefix[] = ".nameconv-";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;

bool AllOf(const char* s, size_t n, const char* set) {
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::strchr(set, s[i]) == nullptr || s[i] == '\0') return false;
  return true;
}

bool HasSuffix(const char* name, size_t length, const char* suffix) {
  size_t n = std::strlen(suffix);
  return length > n && std::memcmp(name + length - n, suffix, n) == 0;
}

// The parts of a temporary file's name: pid and number.
bool IsTempName(const char* name, size_t length, long& pid) {
  if (length >= kLeftoverNameMax || !HasSuffix(name, length, ".tmp")) return false;
  const char* body = name + kPrefixLength;
  size_t bodyLength = length - kPrefixLength - 4;
  const char* dash = static_cast<const char*>(std::memchr(body, '-', bodyLength));
  if (!dash) return false;
  size_t pidLength = static_cast<size_t>(dash - body);
  if (!AllOf(body, pidLength, "0123456789") || !AllOf(dash + 1, bodyLength - pidLength - 1, "0123456789"))
    return false;
  pid = std::strtol(body, nullptr, 10);
  return pid > 0;
}

bool IsJournalName(const char* name, size_t length) {
  return length < kLeftoverNameMax && HasSuffix(name, length, ".jnl") &&
         AllOf(name + kPrefixLength, length - kPrefixLength - 4, "0123456789abcdef");
}

}  // namespace

bool IsLeftoverName(const char* name, size_t length) {
  if (length <= kPrefixLength || std::memcmp(name, kPrefix, kPrefixLength) != 0) return false;
  long pid;
  return IsTempName(name, length, pid) || IsJournalName(name, length);
}

bool CleanLeftover(int folderFd, const char* name) {
  size_t length = std::strlen(name);
  if (IsJournalName(name, length)) return PlayBackJournal(folderFd, name);
  long pid;
  if (!IsTempName(name, length, pid)) return false;
  // Another live process keeps its files. A file under this process's own number was
  // left by an earlier run that had the same number (containers reuse them): this
  // run's own temporary files are locked, so the lock alone decides.
  if (pid != static_cast<long>(getpid()) && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
    return false;
  int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  bool removed = free && unlinkat(folderFd, name, 0) == 0;
  close(fd);
  return removed;
}

}  // namespace folder
