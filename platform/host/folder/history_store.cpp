#include "platform/host/folder/history_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/host/folder/dry_run.h"
#include "platform/host/folder/file_io.h"
#include "platform/host/folder/file_stamp.h"
#include "platform/host/folder/state_folder.h"
#include "platform/host/folder/user_notes.h"
#include "platform/shared/shown_bytes.h"
#include "platform/shared/sha256.h"

namespace folder {

bool KeepHistory = false;
bool TellHistoryInNotes = false;
bool DeferHistorySync = false;

namespace {

constexpr const char* kSuffix = ".nch";
constexpr const char* kPartSuffix = ".nch.part";

// The conversion under way: its entry, written before the file is replaced.
struct Keeping {
  bool Active = false;
  int HistoryFd = -1;
  int EntryFd = -1;
  char EntryName[64] = "";
  uint64_t EntrySize = 0;
  std::string Identity;       // as the entry holds it
  std::string NotKept;        // why no entry could be kept
  bool Repeated = false;      // the old bytes were another conversion's
  std::string RepeatedWhen;
} keeping;

std::string lastNotKept;

bool EndsWith(const char* name, const char* suffix) {
  size_t n = std::strlen(name), s = std::strlen(suffix);
  return n > s && std::strcmp(name + n - s, suffix) == 0;
}

std::string ErrnoWhy(int error) {
  if (error == ENOSPC || error == EDQUOT) return "the state folder's disk is full";
  return std::string("its entry could not be written to the state folder (") + std::strerror(error) + ")";
}

std::string PathOf(int folderFd, const char* name) {
  char folderPath[4096];
  if (!FolderPath(folderFd, folderPath, sizeof folderPath)) return "";
  std::string path = folderPath;
  if (path != "/") path += '/';
  return path + name;
}

// Bytes a terminal would obey as \xNN.
std::string Shown(const std::string& path) {
  std::string s;
  char shown[4];
  for (size_t at = 0; at < path.size();) s.append(shown, ShowNameStep(path.data(), path.size(), at, shown));
  return s;
}

int64_t NsOf(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

int TakeEntryBeyondBound(int historyFd, uint64_t newSize, const char* part);
void KnowEntry(const char* name, uint64_t size);

// Made durable under its name, or nothing is left: nameless where the file system allows.
bool WriteEntry(int historyFd, const std::string& head, const std::string& old, char (&name)[64], int& fd) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::snprintf(name, sizeof name, "%020lld-%ld%s", static_cast<long long>(NsOf(now)), static_cast<long>(getpid()),
                kSuffix);
  char part[80];
  std::snprintf(part, sizeof part, "%s.part", name);
  fd = TakeEntryBeyondBound(historyFd, head.size() + old.size(), part);
  bool recycled = fd >= 0;
  if (!recycled) fd = openat(historyFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  bool nameless = !recycled && fd >= 0;
  if (!nameless && !recycled) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    fd = openat(historyFd, part, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    flock(fd, LOCK_EX);  // a start that finds it locked leaves it to its run
  }
  bool ok = WriteAll(fd, head.data(), head.size()) && WriteAll(fd, old.data(), old.size()) &&
            (!recycled || ftruncate(fd, static_cast<off_t>(head.size() + old.size())) == 0) &&
            (DeferHistorySync || fsync(fd) == 0);
  if (ok && nameless) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ok = linkat(AT_FDCWD, self, historyFd, name, AT_SYMLINK_FOLLOW) == 0;
  } else if (ok) {
    ok = RenameNoReplace(historyFd, part, name) == 0;
  }
  ok = ok && (DeferHistorySync || fsync(historyFd) == 0);
  if (ok) KnowEntry(name, head.size() + old.size());
  if (!ok) {
    int error = errno;
    unlinkat(historyFd, nameless ? name : part, 0);
    close(fd);
    fd = -1;
    errno = error;
  }
  return ok;
}

// The entries of the history folder, newest first, as this run knows them: listed once
// (with the parts that no live run holds removed then), and each entry this run writes
// added, so that keeping the bound costs no listing per conversion. Another run's
// entries written meanwhile count from the next run's listing on.
struct KnownEntries {
  bool Listed = false;
  std::vector<std::pair<std::string, uint64_t>> NewestFirst;  // name, size
} known;

void ListEntries(int historyFd) {
  known.Listed = true;
  known.NewestFirst.clear();
  int listFd = openat(historyFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0) close(listFd);
    return;
  }
  while (struct dirent* d = readdir(dir)) {
    struct stat st;
    if (EndsWith(d->d_name, kSuffix)) {
      if (fstatat(historyFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        known.NewestFirst.push_back({d->d_name, static_cast<uint64_t>(st.st_size)});
    } else if (EndsWith(d->d_name, kPartSuffix)) {
      int fd = openat(historyFd, d->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(historyFd, d->d_name, 0);
      close(fd);
    }
  }
  closedir(dir);
  std::sort(known.NewestFirst.begin(), known.NewestFirst.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
}

// The oldest entry, when the new one (of newSize bytes) would push it beyond the bound:
// its file is taken for the new entry instead of a new file, locked and renamed out of
// the entries (to part, which a listing passes over while it is locked and removes
// after), so that no file is made and none removed (each a wait on a disk that discards
// what is freed). Its descriptor, at offset 0, or -1 when none can be taken.
int TakeEntryBeyondBound(int historyFd, uint64_t newSize, const char* part) {
  if (!known.Listed) ListEntries(historyFd);
  auto& list = known.NewestFirst;
  if (list.empty()) return -1;
  std::vector<uint64_t> sizes = {newSize};
  for (const auto& e : list) sizes.push_back(e.second);
  if (history::EntriesThatStay(sizes.data(), sizes.size()) > list.size()) return -1;  // the oldest stays
  const std::string oldest = list.back().first;
  int fd = openat(historyFd, oldest.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st, named;
  bool taken = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
               flock(fd, LOCK_EX | LOCK_NB) == 0 && RenameNoReplace(historyFd, oldest.c_str(), part) == 0;
  // What now has the part's name is the file opened (another run may have removed the
  // entry in between); else that name is not this run's to write.
  if (taken && (fstatat(historyFd, part, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != st.st_dev ||
                named.st_ino != st.st_ino))
    taken = false;
  if (!taken) {
    close(fd);
    return -1;
  }
  list.pop_back();
  return fd;
}

// An entry this run has written, once the entries are listed (a listing finds it).
void KnowEntry(const char* name, uint64_t size) {
  if (!known.Listed) return;
  auto& list = known.NewestFirst;
  auto at = std::lower_bound(list.begin(), list.end(), std::string(name),
                             [](const auto& e, const std::string& n) { return e.first > n; });
  if (at == list.end() || at->first != name) list.insert(at, {name, size});
}

void ForgetEntry(const char* name) {
  auto& list = known.NewestFirst;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first != name) continue;
    list.erase(it);
    return;
  }
}

// Oldest first out, beyond the bound, once the entry just written (name, size) is among
// them. Sizes by the names alone: an entry is the program's own file in the user's own
// folder.
void DropBeyondBound(int historyFd, const char* name, uint64_t size) {
  if (!known.Listed) ListEntries(historyFd);  // finds the new entry too
  KnowEntry(name, size);
  auto& list = known.NewestFirst;
  std::vector<uint64_t> sizes;
  for (const auto& e : list) sizes.push_back(e.second);
  size_t stay = history::EntriesThatStay(sizes.data(), sizes.size());
  // Not synced: an entry that a crash brings back is dropped again by the next run, and
  // the next entry's own sync makes these removals last anyway.
  for (size_t i = stay; i < list.size(); ++i) unlinkat(historyFd, list[i].first.c_str(), 0);
  list.resize(stay);
}

// The history folder of this run, made when missing; looked for once.
int historyFd = -2;
int historyError = 0;
int HistoryFolderToWrite() {
  if (historyFd == -2) {
    historyFd = OpenStateFolderPart("history", true, nullptr, 0);
    historyError = errno;
  }
  return historyFd;
}

void Forget() {
  if (keeping.EntryFd >= 0) close(keeping.EntryFd);
  keeping = Keeping();
}

}  // namespace

int OpenHistoryFolder(std::string& why) {
  char reason[500] = "";
  int fd = OpenStateFolderPart("history", false, reason, sizeof reason);
  why = reason[0] ? reason : "there is no state folder ($XDG_STATE_HOME or $HOME/.local/state) with a history";
  return fd;
}

std::vector<HistoryEntry> ReadHistory(int historyFd) {
  std::vector<HistoryEntry> entries;
  int listFd = openat(historyFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return entries;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return entries;
  }
  while (struct dirent* d = readdir(dir)) {
    if (!EndsWith(d->d_name, kSuffix)) continue;
    // Never blocking, the user's own regular files only: the folder is trusted, but a
    // FIFO or another's file under an entry's name is no entry.
    int fd = openat(historyFd, d->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    char head[8300];
    ssize_t got = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) got = pread(fd, head, sizeof head, 0);
    close(fd);
    HistoryEntry e;
    if (got <= 0 || !history::DecodeHead(head, static_cast<size_t>(got), e.Head, e.HeadLength)) continue;
    if (static_cast<uint64_t>(st.st_size) != e.HeadLength + e.Head.OldSize) continue;  // not whole
    e.FileName = d->d_name;
    e.Size = static_cast<uint64_t>(st.st_size);
    entries.push_back(e);
  }
  closedir(dir);
  // Names begin with the time in nanoseconds, fixed width: newest first by name.
  std::sort(entries.begin(), entries.end(),
            [](const HistoryEntry& a, const HistoryEntry& b) { return a.FileName > b.FileName; });
  return entries;
}

bool OldBytesOf(int historyFd, const HistoryEntry& entry, std::string& bytes) {
  int fd = openat(historyFd, entry.FileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.assign(entry.Head.OldSize, '\0');
  bool ok = PreadAll(fd, bytes.data(), bytes.size(), static_cast<off_t>(entry.HeadLength));
  close(fd);
  uint8_t sum[32];
  Sha256Of(bytes.data(), bytes.size(), sum);
  return ok && std::memcmp(sum, entry.Head.OldSum, 32) == 0;
}

bool RemoveHistoryEntry(int historyFd, const HistoryEntry& entry) {
  if (unlinkat(historyFd, entry.FileName.c_str(), 0) != 0 && errno != ENOENT) return false;
  return fsync(historyFd) == 0;
}

bool ReadWholeFile(int fd, std::string& bytes, uint8_t (&sum)[32]) {
  bytes.clear();
  char chunk[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
    at += n;
  }
  Sha256Of(bytes.data(), bytes.size(), sum);
  return true;
}

namespace {

bool MayHaveWritten(const history::EntryHead& h, const struct stat& st) {
  return h.Device == static_cast<uint64_t>(st.st_dev) && h.Inode == static_cast<uint64_t>(st.st_ino) &&
         (h.ModifiedNs == 0 || h.ModifiedNs == NsOf(st.st_mtim)) && h.NewSize == static_cast<uint64_t>(st.st_size);
}

}  // namespace

bool AnyConversionOf(const std::vector<HistoryEntry>& entries, const struct stat& st) {
  for (const HistoryEntry& e : entries)
    if (MayHaveWritten(e.Head, st)) return true;
  return false;
}

bool ConversionThatWrote(const std::vector<HistoryEntry>& entries, const struct stat& st, const uint8_t (&sum)[32],
                         HistoryEntry& found) {
  for (const HistoryEntry& e : entries) {
    const history::EntryHead& h = e.Head;
    if (!MayHaveWritten(h, st) || std::memcmp(h.NewSum, sum, 32) != 0) continue;
    found = e;
    return true;
  }
  return false;
}

std::string ConversionTime(const history::EntryHead& head) {
  time_t t = static_cast<time_t>(head.Time);
  struct tm local {};
  localtime_r(&t, &local);
  return history::MinuteText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

struct HeldHistory {
  Keeping Held;
};

HeldHistory* HoldHistory() {
  HeldHistory* held = new HeldHistory{keeping};
  keeping = Keeping();  // its descriptor goes with the held entry
  return held;
}

void ResumeHistory(HeldHistory* held) {
  Forget();
  keeping = held->Held;
  delete held;
}

int HistoryFolderInUse() { return historyFd >= 0 ? historyFd : -1; }

void HistoryBeforeReplacing(int folderFd, const char* name, const struct stat& old, int tempFd) {
  Forget();
  if (!KeepHistory || WritesNothing) return;
  keeping.Active = true;
  if (static_cast<uint64_t>(old.st_size) > history::kBytesKept) {
    keeping.NotKept = "it is larger than the history keeps (64 MiB)";
    return;
  }
  history::EntryHead head;
  std::string before, after;
  int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat now, temp;
  if (fd < 0 || fstat(fd, &now) != 0 || !UnchangedFile(old, now) || !ReadWholeFile(fd, before, head.OldSum) ||
      fstat(tempFd, &temp) != 0 || !ReadWholeFile(tempFd, after, head.NewSum)) {
    keeping.NotKept = "its bytes from before could not be read";
    if (fd >= 0) close(fd);
    return;
  }
  close(fd);
  keeping.HistoryFd = HistoryFolderToWrite();
  if (keeping.HistoryFd < 0) {
    int error = historyError;
    char reason[500] = "";
    OpenStateFolderPart("history", false, reason, sizeof reason);
    keeping.NotKept = reason[0] ? std::string("the state folder is not used: ") + reason
                    : error == ENOSPC || error == EDQUOT ? ErrnoWhy(error)
                                      : "there is no state folder ($XDG_STATE_HOME or $HOME/.local/state) to keep it in";
    return;
  }
  // Only the full screen says so: the batch refused such a file unless asked to convert it.
  HistoryEntry earlier;
  if (TellHistoryInNotes && ConversionThatWrote(ReadHistory(keeping.HistoryFd), old, head.OldSum, earlier)) {
    keeping.Repeated = true;
    keeping.RepeatedWhen = ConversionTime(earlier.Head);
  }
  head.Time = static_cast<int64_t>(time(nullptr));
  // As the rename leaves it; a rewrite in place sets it once it is done.
  head.Device = static_cast<uint64_t>(temp.st_dev);
  head.Inode = static_cast<uint64_t>(temp.st_ino);
  head.ModifiedNs = NsOf(temp.st_mtim);
  head.OldSize = before.size();
  head.NewSize = after.size();
  head.Fields = history::FieldsChanged(before, after);
  head.Path = PathOf(folderFd, name);
  if (head.Path.empty()) {
    keeping.NotKept = "its path cannot be told";
    return;
  }
  std::string encoded = history::EncodeHead(head);
  keeping.Identity = history::EncodeIdentity(head.Device, head.Inode, head.ModifiedNs);
  keeping.EntrySize = encoded.size() + before.size();
  if (!WriteEntry(keeping.HistoryFd, encoded, before, keeping.EntryName, keeping.EntryFd))
    keeping.NotKept = ErrnoWhy(errno);
}

void HistoryAfterReplacing(bool replaced, int folderFd, const char* name) {
  if (!keeping.Active) return;
  if (!replaced) {
    if (keeping.EntryFd >= 0 && unlinkat(keeping.HistoryFd, keeping.EntryName, 0) == 0) fsync(keeping.HistoryFd);
    if (keeping.EntryFd >= 0) ForgetEntry(keeping.EntryName);
    Forget();
    return;
  }
  struct stat now;
  if (keeping.EntryFd >= 0 && fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0) {
    // The file as it now is: a rewrite in place kept the old number, a rename brought the
    // temporary file's.
    std::string identity = history::EncodeIdentity(static_cast<uint64_t>(now.st_dev),
                                                   static_cast<uint64_t>(now.st_ino), NsOf(now.st_mtim));
    off_t at = static_cast<off_t>(history::kIdentityAt);
    // A rename leaves the file as the entry found the temporary file: nothing to write.
    if (identity != keeping.Identity && lseek(keeping.EntryFd, at, SEEK_SET) == at) {
      if (WriteAll(keeping.EntryFd, identity.data(), identity.size()) && !DeferHistorySync) fdatasync(keeping.EntryFd);
    }
  }
  if (keeping.EntryFd >= 0) DropBeyondBound(keeping.HistoryFd, keeping.EntryName, keeping.EntrySize);
  lastNotKept = keeping.NotKept;
  if (TellHistoryInNotes) {
    std::string path = Shown(PathOf(folderFd, name));
    char note[1400];
    if (!keeping.NotKept.empty()) {
      std::snprintf(note, sizeof note, "nameconv: %.500s was converted, but it cannot be undone: %.700s", path.c_str(),
                    keeping.NotKept.c_str());
      NoteForUser(note);
    }
    if (keeping.Repeated) {
      std::snprintf(note, sizeof note,
                    "nameconv: %.500s had been converted before, on %s; nameconv --undo %.500s puts back what it was "
                    "before this conversion",
                    path.c_str(), keeping.RepeatedWhen.c_str(), path.c_str());
      NoteForUser(note);
    }
  }
  Forget();
}

std::string HistoryNotKeptWhy() {
  std::string why = lastNotKept;
  lastNotKept.clear();
  return why;
}

}  // namespace folder
