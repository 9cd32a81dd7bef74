#include "platform/host/folder/dos_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/folder/dos_errors.h"
#include "platform/host/folder/folder_views.h"
#include "platform/host/folder/link_trust.h"
#include "platform/shared/dos_path_walk.h"

namespace folder {

uint16_t ParseDosPath(const char* path, DosPath& parsed) {
  parsed.FolderCount = 0;
  parsed.Last = path;
  parsed.LastLength = 0;
  auto enter = [&parsed](const DosName& dos, int depth) -> uint16_t {
    parsed.Folders[depth] = dos;
    return 0;
  };
  return dos_path_walk::WalkDosPath(path, enter, parsed.FolderCount, parsed.Last, parsed.LastLength);
}

namespace {

// A folder of drive C: by its host name; a link to a folder is gone through only when
// its links belong to the user or root and the folder it opened lies inside drive C:,
// so no window is left between the check and the use. -1 with errno (ENOENT for a link that leads out).
int OpenFolderInside(int parentFd, const char* name) {
  int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
  struct stat st;
  if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  return OpenFolderLink(parentFd, name, O_RDONLY);
}

}  // namespace

uint16_t OpenPathFolder(const DosPath& parsed, int& folderFd, int& parentFd) {
  folderFd = -1;
  parentFd = -1;
  if (RootFd < 0) return kPathNotFound;
  int current = fcntl(RootFd, F_DUPFD_CLOEXEC, 0);
  if (current < 0) return DosErrorFromErrno(errno);
  int parent = -1;
  for (int i = 0; i < parsed.FolderCount; ++i) {
    FolderView* view;
    uint16_t error;
    int32_t index = LookUpName(current, parsed.Folders[i], view, error);
    int next = -1;
    if (index >= 0) {
      const NameEntry& e = view->Names.Entries[index];
      next = OpenFolderInside(current, HostName(view->Names, e));
      if (next < 0) error = (errno == ENOENT || errno == ENOTDIR) ? kPathNotFound : DosErrorFromErrno(errno);
    } else if (error == 0) {
      error = kPathNotFound;
    }
    if (next < 0) {
      if (parent >= 0) close(parent);
      close(current);
      return error == kFileNotFound ? kPathNotFound : error;
    }
    if (parent >= 0) close(parent);
    parent = current;
    current = next;
  }
  folderFd = current;
  parentFd = parent;
  return 0;
}

}  // namespace folder

namespace folder {

namespace {

enum class LinkStep { Stepped, Gone, Replaced };

// One step along the link whose inode is link: the folder and name its target names.
// A link put in its place after it was looked at is Replaced (a link's target never
// changes, so the same inode read the same target).
LinkStep StepAlongLink(int& fd, char (&name)[256], ino_t link) {
  char target[4096];
  ssize_t n = readlinkat(fd, name, target, sizeof target - 1);
  if (n <= 0) return LinkStep::Gone;
  target[n] = '\0';
  struct stat again;
  if (fstatat(fd, name, &again, AT_SYMLINK_NOFOLLOW) != 0) return LinkStep::Gone;
  if (again.st_ino != link || !S_ISLNK(again.st_mode)) return LinkStep::Replaced;
  while (n > 1 && target[n - 1] == '/') target[--n] = '\0';  // "dir/" names the folder itself
  char* slash = std::strrchr(target, '/');
  const char* last = !slash ? target : slash[1] != '\0' ? slash + 1 : ".";  // "." for "/" itself
  if (std::strlen(last) >= sizeof name) return LinkStep::Gone;
  char lastPart[256];
  std::strcpy(lastPart, last);
  if (slash) {
    if (slash == target) slash[1] = '\0';  // "/name": the folder is "/"
    else *slash = '\0';
    int next = openat(fd, target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return LinkStep::Gone;
    close(fd);
    fd = next;
  }
  std::strcpy(name, lastPart);
  return LinkStep::Stepped;
}

}  // namespace

uint16_t FollowLinks(int folderFd, const char* name, int& realFd, char (&realName)[256], LinkWalk* walk,
                     struct stat* found) {
  realFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (realFd < 0) return DosErrorFromErrno(errno);
  std::strncpy(realName, name, sizeof realName - 1);
  realName[sizeof realName - 1] = '\0';
  uint16_t error = kFileNotFound;  // a broken link, or a loop of them
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (fstatat(realFd, realName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) error = DosErrorFromErrno(errno);
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (found) *found = st;
      return 0;
    }
    LinkStep step = StepAlongLink(realFd, realName, st.st_ino);
    if (step == LinkStep::Gone) break;
    if (step == LinkStep::Replaced) continue;  // read anew, owner and all
    if (walk) {
      ++walk->Links;
      if (st.st_uid != geteuid() && st.st_uid != 0 && !walk->Foreign) {
        walk->Foreign = true;
        walk->ForeignOwner = static_cast<unsigned>(st.st_uid);
      }
    }
  }
  close(realFd);
  realFd = -1;
  return error;
}

uint16_t ResolveFinal(const char* path, int& folderFd, char (&host)[256], bool& exists) {
  folderFd = -1;
  exists = false;
  DosPath parsed;
  if (uint16_t e = ParseDosPath(path, parsed)) return e;
  if (parsed.LastLength == 0) return kAccessDenied;  // names a folder
  DosName dos;
  if (!NormalizeDosComponent(parsed.Last, parsed.LastLength, dos)) return kFileNotFound;
  int parentFd;
  if (uint16_t e = OpenPathFolder(parsed, folderFd, parentFd)) return e;
  if (parentFd >= 0) close(parentFd);
  FolderView* view;
  uint16_t error;
  int32_t index = LookUpName(folderFd, dos, view, error);
  if (error != 0) {
    close(folderFd);
    folderFd = -1;
    return error;
  }
  exists = index >= 0;
  const char* name = exists ? HostName(view->Names, view->Names.Entries[index]) : dos.Chars;
  std::strncpy(host, name, sizeof host - 1);
  host[sizeof host - 1] = '\0';
  return 0;
}

}  // namespace folder
