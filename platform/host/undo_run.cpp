// An undo is a rewrite like a conversion: the file's folder becomes drive C:, the file
// is read through it and written through its safe replacement (links followed as the
// trust rules allow, the old file whole until the new one is final). Only afterwards
// is the entry removed, so a stop at any point leaves the file as it was or put back,
// and the entry still names what it can undo; an entry whose old bytes the file holds
// already is one whose undo was stopped before its entry went, and is dropped.
#include "platform/host/undo_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "app/batch_convert.h"
#include "platform/host/folder/dos_paths.h"
#include "platform/host/folder/file_io.h"
#include "platform/host/folder/folder_control.h"
#include "platform/host/folder/folder_views.h"
#include "platform/host/folder/history_store.h"
#include "platform/host/folder/name_table.h"
#include "platform/host/folder/user_notes.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/shared/batch_lines.h"
#include "platform/shared/drive_rewrite.h"
#include "platform/shared/history_choice.h"
#include "platform/shared/history_lines.h"
#include "platform/shared/sha256.h"

namespace host {
namespace {

using folder::HistoryEntry;
// The default action is put back before the raise, so the process ends by the signal itself and
// its parent sees that instead of an exit code. The replacements are abandoned first, while the
// process still runs.
void StopAndAbandon(int sig) {
  AbandonPendingReplacements();
  signal(sig, SIG_DFL);
  raise(sig);
}

// The file as the undo sees it: its DOS name on drive C: (its folder), where it really
// lies, its identity and bytes.
struct Target {
  // Dos is the name in the folder that was given, possibly a link; Path and St belong to the file
  // reached after following links.
  std::string Dos;
  std::string Path;  // absolute, links followed
  struct stat St {};
  std::string Bytes;
  uint8_t Sum[32] = {};
};

// Reads the file through drive C: made of its folder. "" or why not.
std::string Find(int startFd, const std::string& given, Target& t) {
  size_t slash = given.find_last_of('/');
  // The root keeps its slash: "/a.txt" gives "/" and "a.txt", "x/a.txt" gives "x" and "a.txt", and
  // a bare "a.txt" gives an empty folder, for which no chdir is made.
  std::string folderPath = slash == std::string::npos ? "" : slash == 0 ? "/" : given.substr(0, slash);
  std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
  struct stat st;
  if (stat(given.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "a folder, not a roster file";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (fchdir(startFd) != 0 || (!folderPath.empty() && chdir(folderPath.c_str()) != 0)) return std::strerror(errno);
  StartFolder();
  folder::FolderView* view = nullptr;
  if (folder::ViewOfFolder(folder::RootFd, true, view) == 0) {
    for (uint32_t i = 0; i < view->Names.Count; ++i) {
      const folder::NameEntry& e = view->Names.Entries[i];
      if (name == folder::HostName(view->Names, e)) t.Dos = e.Dos.Chars;
    }
  }
  // Reached both when the folder's view could not be had and when no entry in it bears the name.
  if (t.Dos.empty()) return "the name has no DOS name on drive C:";
  int folderFd = -1, realFd = -1;
  char host[256], realName[256];
  bool exists = false;
  if (uint16_t e = folder::ResolveFinal(t.Dos.c_str(), folderFd, host, exists))
    return std::string(BatchOutcomeText(e)) + " (error " + std::to_string(e) + ")";
  // The 2 only has to be nonzero: a name that does not exist leaves by the same message as a link
  // that is refused.
  uint16_t e = exists ? folder::FollowLinks(folderFd, host, realFd, realName) : 2;
  close(folderFd);
  if (e != 0) return "a link that is not followed out of its folder";
  char realFolder[4096];
  bool named = folder::FolderPath(realFd, realFolder, sizeof realFolder);
  bool stated = fstatat(realFd, realName, &t.St, AT_SYMLINK_NOFOLLOW) == 0;
  // Closed before either result is tested, so that the failure return below does not leak it.
  close(realFd);
  if (!named || !stated) return "where it lies cannot be told";
  t.Path = std::string(realFolder) + (std::strcmp(realFolder, "/") == 0 ? "" : "/") + realName;
  // Read through drive C:, so that the rewrite below refuses a file changed since.
  uint16_t handle;
  if (uint16_t oe = machine::OpenFile(t.Dos.c_str(), 0, handle))
    return std::string(BatchOutcomeText(oe)) + " (error " + std::to_string(oe) + ")";
  // The count comes back in 16 bits, so the chunk must stay below 65536 bytes. With full reads, a
  // file of 70000 bytes arrives as 32768, 32768 and 4464, and then a count of 0 ends the loop.
  char chunk[32768];
  uint16_t done = 0, re = 0;
  while ((re = machine::ReadFile(handle, chunk, sizeof chunk, done)) == 0 && done > 0) t.Bytes.append(chunk, done);
  machine::CloseFile(handle);
  if (re != 0) return std::string(BatchOutcomeText(re)) + " (error " + std::to_string(re) + ")";
  Sha256Of(t.Bytes.data(), t.Bytes.size(), t.Sum);
  return "";
}

// Either match is enough: the path still finds a file whose rewrite gave it a new inode, and
// device and inode still find one that was renamed.
bool IsOf(const HistoryEntry& e, const Target& t) {
  return e.Head.Path == t.Path ||
         (e.Head.Device == static_cast<uint64_t>(t.St.st_dev) && e.Head.Inode == static_cast<uint64_t>(t.St.st_ino));
}

// The old bytes through drive C:'s safe replacement; 0 or the DOS error.
uint16_t PutBack(const Target& t, const std::string& old) {
  return RewriteThroughDrive(t.Dos.c_str(), old, AbandonPendingReplacements, nullptr);
}

// Returns the one line to print for this file. Failures come back as text too, and the caller
// tells success from that text. A dry run goes through the same checks but neither rewrites the
// file nor removes an entry.
std::string UndoOne(int startFd, const std::string& given, bool dry) {
  std::string label = batch_lines::Shown(given);
  Target t;
  std::string why = Find(startFd, given, t);
  if (!why.empty()) return history_lines::NotUndoneLine(label, why, dry);
  std::string historyWhy;
  int historyFd = folder::OpenHistoryFolder(historyWhy);
  if (historyFd < 0) return history_lines::NotUndoneLine(label, "no history: " + historyWhy, dry);
  std::vector<HistoryEntry> mine;
  for (const HistoryEntry& e : folder::ReadHistory(historyFd))
    if (IsOf(e, t)) mine.push_back(e);
  // These point into mine, which must not grow from here on. The order is the same, so the indexes
  // in choice are valid for mine as well.
  std::vector<const history::EntryHead*> heads;
  for (const HistoryEntry& e : mine) heads.push_back(&e.Head);
  history::UndoChoice choice = history::ChooseUndo(heads, t.Bytes.size(), t.Sum);
  // Index is used only when an entry was picked; the ChangedSince branch below may therefore use
  // last without testing it.
  const HistoryEntry* last = choice.What == history::UndoChoice::Pick::NoEntry ? nullptr : &mine[choice.Index];
  std::string line, old;
  if (choice.What == history::UndoChoice::Pick::ChangedSince) {
    line = history_lines::NotUndoneLine(
        label, "it changed since its conversion of " + folder::ConversionTime(last->Head) + "; it stays as it is", dry);
  } else if (last == nullptr) {
    line = history_lines::NotUndoneLine(label, "no conversion of it is in the history", dry);
  } else if (!folder::OldBytesOf(historyFd, *last, old)) {
    // Tested ahead of the dry run, so that a dry run also reports a damaged entry instead of
    // promising an undo.
    line = history_lines::NotUndoneLine(label, "its entry in the history is damaged; it stays as it is", dry);
  } else if (dry) {
    line = history_lines::UndoneLine(label, folder::ConversionTime(last->Head), last->Head.Fields, true);
  } else if (uint16_t e = PutBack(t, old)) {
    line = history_lines::NotUndoneLine(label, std::string(BatchOutcomeText(e)) + " (error " + std::to_string(e) + ")",
                                        false);
  } else {
    // Only a rewrite that succeeded adds its own entry to those removed; after a failed one the
    // entry stays and the undo can be tried again.
    choice.Spent.push_back(choice.Index);
    line = history_lines::UndoneLine(label, folder::ConversionTime(last->Head), last->Head.Fields, false);
  }
  // This runs after each outcome, not just success: entries that ChooseUndo itself listed as spent
  // go even when nothing was put back.
  if (!dry)
    for (size_t i : choice.Spent) folder::RemoveHistoryEntry(historyFd, mine[i]);
  close(historyFd);
  return line;
}

}  // namespace

int UndoFiles(const char* const* paths, size_t count, bool dry) {
  SetDryRun(dry);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored at the start, as under nohup, stays ignored.
    if (old.sa_handler != SIG_IGN) signal(sig, StopAndAbandon);
  }
  int startFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool all = true;
  for (size_t i = 0; i < count; ++i) {
    std::string line = UndoOne(startFd, paths[i], dry);
    // Success is read from the wording of the line, so these two phrases must stay in step with
    // what history_lines::UndoneLine writes.
    all = all && line.find(dry ? ": would be put back" : ": undone: ") != std::string::npos;
    folder::WriteUserNotes();
    std::fputs(line.c_str(), stdout);
    // Flushed for each file, since an ending by signal would lose lines still in the buffer.
    std::fflush(stdout);
  }
  if (startFd >= 0) close(startFd);
  if (std::ferror(stdout)) {
    std::fprintf(stderr, "nameconv: write error: %s\n", std::strerror(errno));
    return 1;
  }
  return all ? 0 : 1;
}

int ListHistory(const char* const* paths, size_t count) {
  std::string why;
  int historyFd = folder::OpenHistoryFolder(why);
  if (historyFd < 0) {
    std::printf("nameconv: no history: %s\n", why.c_str());
    // Having no history is an answer, not a failure, hence 0.
    return 0;
  }
  std::vector<HistoryEntry> entries = folder::ReadHistory(historyFd);
  close(historyFd);
  // The files asked about: by where they lie and by their identity.
  std::vector<std::string> wanted;
  std::vector<std::pair<uint64_t, uint64_t>> wantedIds;
  for (size_t i = 0; i < count; ++i) {
    char real[4096];
    // Links are followed here and by stat below, so asking about a link finds the entries of the
    // file it leads to.
    if (realpath(paths[i], real) != nullptr) wanted.push_back(real);
    struct stat st;
    if (stat(paths[i], &st) == 0) wantedIds.push_back({st.st_dev, st.st_ino});
  }
  std::map<std::string, std::unique_ptr<history::StandingWalk>> walks;
  std::string out;
  for (const HistoryEntry& e : entries) {
    bool shown = count == 0;
    for (const std::string& w : wanted) shown = shown || w == e.Head.Path;
    for (auto& id : wantedIds) shown = shown || (id.first == e.Head.Device && id.second == e.Head.Inode);
    std::unique_ptr<history::StandingWalk>& walk = walks[e.Head.Path];
    // The map creates an empty pointer at the first entry of a path, so each path's file is read
    // and hashed once, however many entries it has.
    if (!walk) {
      std::string bytes;
      uint8_t sum[32] = {};
      // O_NONBLOCK keeps the open from hanging on a FIFO that now has this name, and O_NOFOLLOW
      // refuses a link put in the file's place.
      int fd = open(e.Head.Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      struct stat st;
      // The order matters: st is filled before its type is tested, and only a regular file is
      // read. A file that cannot be opened or read counts as gone too.
      bool gone = fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !folder::ReadWholeFile(fd, bytes, sum);
      if (fd >= 0) close(fd);
      walk.reset(new history::StandingWalk(gone, bytes.size(), sum));
    }
    // Called for entries that are not shown as well, so the walk of a path meets its entries in
    // full and in order, whatever the user asked about.
    history_lines::Standing standing = walk->Next(e.Head);
    if (shown) out += history_lines::HistoryLine(folder::ConversionTime(e.Head), e.Head.Path, e.Head.Fields, standing);
  }
  if (out.empty()) out = count == 0 ? "nameconv: the history is empty\n" : "nameconv: no conversion of these files is in the history\n";
  std::fputs(out.c_str(), stdout);
  // The flush brings a write error out here, where it can still change the result; at exit it
  // would go unnoticed.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "nameconv: write error: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

bool ConvertAgain = false;

namespace {

// Read once for the whole batch: it changes only by the batch's own conversions.
const std::vector<HistoryEntry>& BatchHistory() {
  static bool read = false;
  static std::vector<HistoryEntry> entries;
  if (!read) {
    // Set before the attempt: a history that cannot be opened is not tried again for each file,
    // and the batch goes on as if it were empty.
    read = true;
    std::string why;
    int historyFd = folder::OpenHistoryFolder(why);
    if (historyFd >= 0) {
      entries = folder::ReadHistory(historyFd);
      close(historyFd);
    }
  }
  return entries;
}

}  // namespace

// A first test on the file's stat data alone, without reading its contents. True means only
// "perhaps"; ConvertedBeforeLine settles it by the checksum. With again set, the history is not
// even opened.
bool MayBeConvertedBefore(const struct stat& st, bool again) {
  return !again && folder::AnyConversionOf(BatchHistory(), st);
}

// An empty result means that no earlier conversion was established, which includes a file that
// cannot be examined. The descriptor remains the caller's to close.
std::string ConvertedBeforeLine(const std::string& label, int fd, bool again, bool dry) {
  if (again || fd < 0) return "";
  struct stat st;
  std::string bytes;
  uint8_t sum[32];
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  const std::vector<HistoryEntry>& entries = BatchHistory();
  HistoryEntry found;
  // The cheap test comes first, so a file without a matching entry is not read whole.
  // ReadWholeFile must precede the last test, which needs the sum it fills in.
  if (!folder::AnyConversionOf(entries, st) || !folder::ReadWholeFile(fd, bytes, sum) ||
      !folder::ConversionThatWrote(entries, st, sum, found))
    return "";
  return history_lines::AlreadyConvertedLine(label, folder::ConversionTime(found.Head), dry);
}

}  // namespace host
