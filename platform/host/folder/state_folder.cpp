#include "platform/host/folder/state_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace folder {

namespace {

bool OthersMayWrite(const struct stat& st) { return (st.st_mode & 022) != 0; }

// Every link on an absolute path must be the user's or root's: another user's link
// would choose where the records go.
bool LinksOnTheWayAreTrusted(const char* path, char* why, size_t whySize) {
  char prefix[4096];
  size_t n = std::strlen(path);
  if (n >= sizeof prefix) return false;
  for (size_t end = 1; end <= n; ++end) {
    if (end < n && path[end] != '/') continue;
    std::memcpy(prefix, path, end);
    prefix[end] = '\0';
    struct stat st;
    if (lstat(prefix, &st) != 0) return true;  // missing: nothing further to follow
    if (S_ISLNK(st.st_mode) && st.st_uid != geteuid() && st.st_uid != 0) {
      std::snprintf(why, whySize, "%.300s is a link of another user", prefix);
      return false;
    }
  }
  return true;
}

// A folder of the user's that others may not write, or why not. The base folder may
// also be root's, and writable by others when they may not remove what is not theirs
// (the sticky bit): the folders below it are the user's own either way.
bool Trusted(int fd, bool base, const char* shown, char* why, size_t whySize) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::snprintf(why, whySize, "%.300s cannot be looked at", shown);
    return false;
  }
  if (st.st_uid != geteuid() && !(base && st.st_uid == 0)) {
    std::snprintf(why, whySize, "%.300s belongs to another user", shown);
    return false;
  }
  if (OthersMayWrite(st) && !(base && (st.st_mode & S_ISVTX))) {
    std::snprintf(why, whySize, "others may write %.300s", shown);
    return false;
  }
  return true;
}

// One folder below an open one: a link is followed only when it is the user's own.
int OpenPart(int at, const char* name, bool make, const char* shown, char* why, size_t whySize) {
  struct stat st;
  if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT || !make) return -1;
    if (mkdirat(at, name, 0700) != 0 && errno != EEXIST) return -1;
    if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  }
  if (S_ISLNK(st.st_mode) && st.st_uid != geteuid()) {
    std::snprintf(why, whySize, "%.300s is a link of another user", shown);
    return -1;
  }
  int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!Trusted(fd, false, shown, why, whySize)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int OpenStateFolder(bool make, char* why, size_t whySize) {
  return OpenStateFolderPart("pending", make, why, whySize);
}

int OpenStateFolderPart(const char* part, bool make, char* why, size_t whySize) {
  char scratch[8];
  if (why == nullptr) {
    why = scratch;
    whySize = sizeof scratch;
  }
  why[0] = '\0';
  const char* base = std::getenv("XDG_STATE_HOME");
  const char* const kBelowState[] = {"nameconv", part, nullptr};
  const char* const kBelowHome[] = {".local", "state", "nameconv", part, nullptr};
  const char* const* parts = kBelowState;
  if (base == nullptr || base[0] != '/') {
    base = std::getenv("HOME");
    parts = kBelowHome;
    if (base == nullptr || base[0] != '/') return -1;
  }
  if (!LinksOnTheWayAreTrusted(base, why, whySize)) return -1;
  int fd = open(base, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  bool madeBase = false;
  // $XDG_STATE_HOME is made when it is missing and its parent is there; $HOME never is.
  if (fd < 0 && errno == ENOENT && make && parts == kBelowState && mkdir(base, 0700) == 0) {
    madeBase = true;
    fd = open(base, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) return -1;
  char shown[4200];
  std::snprintf(shown, sizeof shown, "%s", base);
  if (!Trusted(fd, !madeBase, shown, why, whySize)) {
    close(fd);
    return -1;
  }
  for (const char* const* p = parts; *p != nullptr; ++p) {
    size_t used = std::strlen(shown);
    std::snprintf(shown + used, sizeof shown - used, "/%s", *p);
    int next = OpenPart(fd, *p, make, shown, why, whySize);
    close(fd);
    if (next < 0) return -1;
    fd = next;
  }
  return fd;
}

}  // namespace folder
