#include "platform/host/folder/folder_views.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/host/folder/dos_errors.h"
#include "platform/host/folder/file_stamp.h"
#include "platform/host/folder/leftovers.h"
#include "platform/host/host.h"

namespace folder {

int RootFd = -1;
FolderView Views[kViewSlots];

namespace {

uint32_t generationCounter = 0;
uint32_t useCounter = 0;

// A change this close to the reading may share its timestamp with a later one.
constexpr time_t kTimestampDoubt = 2;  // FAT keeps times in steps of 2 s

bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// These file systems stamp a change with the kernel's clock at its finest step (never
// below the coarse clock of that moment). With nanoseconds in the stamps (an ext4 with
// small inodes keeps whole seconds), a change after the coarse clock read `start`
// cannot leave a folder's stamps older than start.
bool StampsWithTheClock(const struct statfs& fs, const struct stat& st) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 share it
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return st.st_mtim.tv_nsec != 0 || st.st_ctim.tv_nsec != 0;
    default:
      return false;
  }
}

void Release(FolderView& v) {
  if (v.InUse) {
    close(v.Fd);
    FreeNameTable(v.Names);
  }
  v = FolderView();
}

bool Unchanged(const FolderView& v, const struct stat& st) {
  return v.Trusted && SameTime(v.Modified, st.st_mtim) && SameTime(v.Changed, st.st_ctim);
}

// Only regular files, folders and what may lead to them take part in the names.
bool MayBeListed(unsigned char type) {
  return type == DT_REG || type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN;
}

// Reads the folder's names into v (whose Fd is set); 0 or a DOS error.
uint16_t ReadNames(FolderView& v) {
  struct stat before;
  if (fstat(v.Fd, &before) != 0) return DosErrorFromErrno(errno);
  // Read before the names, and coarse as the kernel's own stamps are.
  struct timespec start;
  clock_gettime(CLOCK_REALTIME_COARSE, &start);

  int readFd = openat(v.Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readFd < 0) return DosErrorFromErrno(errno);
  DIR* dir = fdopendir(readFd);
  if (!dir) {
    int e = errno;
    close(readFd);
    return DosErrorFromErrno(e);
  }
  FreeNameTable(v.Names);
  constexpr int kLeftoversAtOnce = 8;
  char leftovers[kLeftoversAtOnce][kLeftoverNameMax];
  int leftoverCount = 0;
  bool ok = true;
  errno = 0;
  unsigned read = 0;
  while (struct dirent* d = readdir(dir)) {
    if (++read % kEntriesBetweenLongWork == 0) host::DuringLongWork();
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    size_t length = std::strlen(name);
    if (IsLeftoverName(name, length)) {
      if (leftoverCount < kLeftoversAtOnce) std::memcpy(leftovers[leftoverCount++], name, length + 1);
      continue;
    }
    if (!MayBeListed(d->d_type)) continue;
    if (!AddHostName(v.Names, name, length, d->d_type)) {
      ok = false;
      break;
    }
  }
  int readError = errno;
  closedir(dir);
  if (!ok) {
    FreeNameTable(v.Names);
    return kInsufficientMemory;
  }
  if (readError != 0) {
    FreeNameTable(v.Names);
    return DosErrorFromErrno(readError);
  }
  if (!AssignDosNames(v.Names)) return kInsufficientMemory;

  struct stat after;
  if (fstat(v.Fd, &after) != 0) return DosErrorFromErrno(errno);
  v.Device = after.st_dev;
  v.Inode = after.st_ino;
  v.Modified = after.st_mtim;
  v.Changed = after.st_ctim;
  struct statfs fs;
  bool fsKnown = fstatfs(v.Fd, &fs) == 0;
  bool steady = SameTime(before.st_mtim, after.st_mtim) && SameTime(before.st_ctim, after.st_ctim);
  if (fsKnown && StampsWithTheClock(fs, after)) {
    v.Trusted = steady && Before(after.st_mtim, start) && Before(after.st_ctim, start);
  } else {
    v.Trusted = steady && after.st_mtim.tv_sec < start.tv_sec - kTimestampDoubt &&
                after.st_ctim.tv_sec < start.tv_sec - kTimestampDoubt;
  }
  v.ReadOnlyFileSystem = fsKnown && (fs.f_flags & ST_RDONLY) != 0;
  v.Generation = ++generationCounter;

  // What an interrupted run left here goes now, before any of the folder's files is used.
  for (int i = 0; i < leftoverCount; ++i) {
    if (CleanLeftover(v.Fd, leftovers[i])) v.Trusted = false;
  }
  return 0;
}

uint16_t Build(FolderView& v, int fd) {
  bool reuse = v.InUse;
  if (!reuse) {
    v.Fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (v.Fd < 0) {
      uint16_t e = DosErrorFromErrno(errno);
      v = FolderView();
      return e;
    }
    v.InUse = true;
  }
  uint16_t e = ReadNames(v);
  if (e != 0) Release(v);
  return e;
}

}  // namespace

uint16_t ViewOfFolder(int fd, bool fresh, FolderView*& view) {
  view = nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) return DosErrorFromErrno(errno);
  FolderView* oldest = nullptr;
  for (FolderView& v : Views) {
    if (v.InUse && v.Device == st.st_dev && v.Inode == st.st_ino) {
      if (fresh && !Unchanged(v, st)) {
        if (uint16_t e = Build(v, fd)) return e;
      }
      v.LastUse = ++useCounter;
      view = &v;
      return 0;
    }
    if (!oldest || !v.InUse || (oldest->InUse && v.LastUse < oldest->LastUse)) oldest = &v;
  }
  Release(*oldest);
  if (uint16_t e = Build(*oldest, fd)) return e;
  oldest->LastUse = ++useCounter;
  view = oldest;
  return 0;
}

int32_t LookUpName(int fd, const DosName& dos, FolderView*& view, uint16_t& error) {
  error = ViewOfFolder(fd, false, view);
  if (error != 0) return -1;
  int32_t i = FindDosName(view->Names, dos);
  if (i >= 0) return i;
  uint32_t generation = view->Generation;
  error = ViewOfFolder(fd, true, view);
  if (error != 0) return -1;
  if (view->Generation == generation) return -1;  // it was fresh already
  return FindDosName(view->Names, dos);
}

void ForgetViews() {
  for (FolderView& v : Views) Release(v);
}

}  // namespace folder
