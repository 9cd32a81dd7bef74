/*
 * Decides whether a symbolic link may be followed, by who owns the links on the way and by whether
 * the folder reached lies under RootFd. FollowLinks does the walking and reports what it met in a
 * LinkWalk; the checks built on it judge the descriptors it opened and do not resolve the name
 * again. The write checks leave their reason in the shared buffer refusal, which LinkRefusal hands
 * out until it is cleared or overwritten. The folder checks answer through errno and a note
 * instead. ForeignLinkOnPath stands apart and resolves a path text by itself, link by link.
 */
#include "platform/host/folder/link_trust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/folder/dos_paths.h"
#include "platform/host/folder/folder_views.h"
#include "platform/host/folder/user_notes.h"
#include "platform/shared/shown_bytes.h"

namespace folder {

namespace {

char refusal[160];

// Deeper than any real folder tree; a walk that goes on longer is not trusted.
constexpr int kMostLevels = 4096;

// An inode number is unique only within its device, so both are compared.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path of name as a note shows it: bytes a terminal would obey come out as \xNN.
void ShownPath(int fd, const char* name, char* out, size_t size) {
  char path[400];
  DescribePath(fd, name, path, sizeof path);
  size_t used = 0, length = std::strlen(path);
  for (size_t at = 0; at < length;) {
    char shown[4];
    unsigned n = ShowNameStep(path, length, at, shown);
    // A step is copied whole or not at all, so the cut never splits an escape, and one byte stays
    // free for the NUL.
    if (used + n + 1 > size) break;
    std::memcpy(out + used, shown, n);
    used += n;
  }
  out[used] = '\0';
}

}  // namespace

bool InsideDrive(int fd) {
  struct stat root;
  if (RootFd < 0 || fstat(RootFd, &root) != 0) return false;
  // The walk needs a descriptor of its own: it closes each level as it climbs, and the caller's fd
  // must stay open.
  int current = openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  bool inside = false;
  for (int level = 0; current >= 0 && level < kMostLevels; ++level) {
    struct stat here, up;
    if (fstat(current, &here) != 0) break;
    if (SameFile(here, root)) {
      inside = true;
      break;
    }
    int parent = openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) break;
    close(current);
    current = parent;
    // At the top ".." leads back to the same folder, which ends the walk with inside still false.
    if (fstat(current, &up) != 0 || SameFile(up, here)) break;  // the top of the tree
  }
  if (current >= 0) close(current);
  return inside;
}

namespace {

// The reason a write through the links walked to realFd would be refused, kept in
// refusal; false when none.
bool Refused(const LinkWalk& walk, int realFd) {
  // Without a link on the way there is nothing to judge, so a plain name never pays for the walk
  // up to the root.
  if (walk.Links == 0) return false;
  if (walk.Foreign) {
    std::snprintf(refusal, sizeof refusal, "a symbolic link made by another user (uid %u), not followed for a rewrite",
                  walk.ForeignOwner);
    return true;
  }
  if (!InsideDrive(realFd)) {
    std::snprintf(refusal, sizeof refusal, "a symbolic link to a file outside drive C:, not followed for a rewrite");
    return true;
  }
  return false;
}

}  // namespace

uint16_t FollowLinksToWrite(int folderFd, const char* name, int& realFd, char (&realName)[256]) {
  refusal[0] = '\0';
  LinkWalk walk;
  uint16_t error = FollowLinks(folderFd, name, realFd, realName, &walk);
  if (error != 0 || !Refused(walk, realFd)) return error;
  close(realFd);
  // The descriptor is closed already; -1 keeps the caller from using or closing a number that may
  // be reused.
  realFd = -1;
  char file[600], note[900];
  ShownPath(folderFd, name, file, sizeof file);
  std::snprintf(note, sizeof note, "nameconv: %s was not rewritten: it is %s; the file it leads to is untouched", file,
                refusal);
  NoteForUser(note);
  return 5;  // access denied
}

// Gives its reason without a note. A reason from an earlier entry stays when this one is not
// refused, so ForgetLinkRefusal has to run before each search. A walk that fails counts as not
// refused.
bool WriteRefusedThroughLink(int folderFd, const char* name) {
  LinkWalk walk;
  int realFd;
  char realName[256];
  if (FollowLinks(folderFd, name, realFd, realName, &walk) != 0) return false;
  bool refused = Refused(walk, realFd);
  close(realFd);
  return refused;
}

void ForgetLinkRefusal() { refusal[0] = '\0'; }

bool FolderLinkLeavesDrive(int fd, const char* name) {
  struct stat st;
  if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return false;
  int target = OpenFolderLink(fd, name, O_PATH);
  if (target >= 0) close(target);
  // With target negative no close has run, so errno is still what OpenFolderLink set. ENOENT also
  // stands for a link of another user, not only for a folder outside the drive.
  return target < 0 && errno == ENOENT;
}

int OpenFolderLink(int fd, const char* name, int flags) {
  LinkWalk walk;
  int realFd;
  char realName[256];
  if (FollowLinks(fd, name, realFd, realName, &walk) != 0) {
    errno = ENOTDIR;  // broken: not a folder, not this check's to refuse
    return -1;
  }
  // The last link's target, opened without following a link again: what was checked is
  // what is opened.
  int target = openat(realFd, realName, flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  close(realFd);
  if (target < 0) {
    errno = ENOTDIR;
    return -1;
  }
  if (!InsideDrive(target)) {
    NoteFolderLinkOut(fd, name);
  } else if (walk.Foreign) {
    char folder[600], note[800];
    ShownPath(fd, name, folder, sizeof folder);
    std::snprintf(note, sizeof note,
                  "nameconv: %s is a symbolic link made by another user (uid %u); it is neither listed nor entered",
                  folder, walk.ForeignOwner);
    NoteForUser(note);
  } else {
    return target;
  }
  close(target);
  // Set last, because the note and the close may both change errno.
  errno = ENOENT;
  return -1;
}

// Here done is the part already resolved and rest what is still to walk. Take "a/b/c" where "a/b"
// links to "/x": done grows to "./a/b" with "/c" left, then rest becomes "/x//c" and done restarts
// at "/". A relative target would leave done at "./a", the folder holding the link, from which it
// must be resolved.
bool ForeignLinkOnPath(const char* path, unsigned& owner) {
  char done[4096], rest[4096];
  if (std::strlen(path) >= sizeof rest) return false;
  std::strcpy(done, path[0] == '/' ? "/" : ".");
  std::strcpy(rest, path);
  for (int links = 0; rest[0] != '\0';) {
    char* part = rest;
    while (*part == '/') ++part;
    if (*part == '\0') break;
    char* end = std::strchr(part, '/');
    size_t partLength = end ? static_cast<size_t>(end - part) : std::strlen(part);
    size_t doneLength = std::strlen(done);
    bool slash = done[doneLength - 1] == '/';
    if (doneLength + 1 + partLength >= sizeof done) return false;
    size_t was = doneLength;
    if (!slash) done[doneLength++] = '/';
    std::memcpy(done + doneLength, part, partLength);
    done[doneLength + partLength] = '\0';
    std::memmove(rest, part + partLength, std::strlen(part + partLength) + 1);
    struct stat st;
    if (lstat(done, &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) continue;  // what is walked so far holds no link: ".." is the real parent
    if (st.st_uid != geteuid() && st.st_uid != 0) {
      owner = static_cast<unsigned>(st.st_uid);
      return true;
    }
    // Links that lead round in a ring would never end; past 40 the walk gives up, as Linux itself
    // does.
    if (++links > 40) return false;
    char target[4096];
    ssize_t n = readlink(done, target, sizeof target - 1);
    // Target, slash, rest and NUL must all fit into rest, and readlink writes no NUL of its own.
    if (n <= 0 || static_cast<size_t>(n) + std::strlen(rest) + 2 >= sizeof rest) return false;
    target[n] = '\0';
    // The link's target takes its place; the rest of the path follows it.
    std::memmove(rest + n + 1, rest, std::strlen(rest) + 1);
    std::memcpy(rest, target, static_cast<size_t>(n));
    rest[n] = '/';
    done[was] = '\0';
    if (target[0] == '/') std::strcpy(done, "/");
  }
  return false;
}

void NoteFolderLinkOut(int fd, const char* name) {
  char folder[600], note[800];
  ShownPath(fd, name, folder, sizeof folder);
  std::snprintf(note, sizeof note,
                "nameconv: %s is a symbolic link to a folder outside drive C:; it is neither listed nor entered", folder);
  NoteForUser(note);
}

const char* LinkRefusal() { return refusal; }

}  // namespace folder
