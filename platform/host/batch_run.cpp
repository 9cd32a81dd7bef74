// Each roster file is converted in a child process: a read or write fault in the middle
// of a file ends the program with the run-time report, as in the full-screen converter,
// and so ends only that file's run. The safe replacement keeps the file as it was.
#include "platform/host/batch_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/batch_convert.h"
#include "platform/host/folder/dos_paths.h"
#include "platform/host/folder/folder_control.h"
#include "platform/host/folder/name_table.h"
#include "platform/host/folder/pending_rewrites.h"
#include "platform/host/folder/user_notes.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/shared/shown_bytes.h"

namespace host {
namespace {

// What a child tells its parent when it got as far as an outcome.
struct ChildReport {
  uint16_t Outcome;
  uint16_t Changes;
};

constexpr uint16_t kNoDosName = 0xFFFF;  // the host name has no name on drive C:

const char* currentLabel = "";

void Say(const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A field's bytes between quotes, each shown by the field rule.
std::string Quoted(const char* chars, unsigned length) {
  std::string s = "\"";
  char shown[4];
  for (unsigned i = 0; i < length; ++i)
    s.append(shown, ShowByte(static_cast<uint8_t>(chars[i]), ShowRule::Field, shown));
  return s + "\"";
}

// A host file name for a report line, shown by the name rule.
std::string Shown(const std::string& name) {
  std::string s;
  char shown[4];
  for (unsigned char c : name) s.append(shown, ShowByte(c, ShowRule::Name, shown));
  return s;
}

void PrintChange(const NameChange& change) {
  Say(std::string(currentLabel) + ":" + std::to_string(change.Line) + ": " +
      Quoted(change.Before, change.Length) + " -> " + Quoted(change.After, change.Length) + "\n");
}

void AbandonAndStop(int sig) {
  AbandonPendingReplacements();
  signal(sig, SIG_DFL);
  raise(sig);
}

// The DOS name of a host name in the current folder, from the same name table as the
// folder half lists; empty when it has none.
std::string DosNameOf(const std::string& hostName) {
  std::string found;
  DIR* dir = opendir(".");
  if (dir == nullptr) return found;
  folder::NameTable table;
  bool complete = true;
  while (dirent* e = readdir(dir)) {
    size_t n = std::strlen(e->d_name);
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0 || n > 255) continue;
    if (!folder::AddHostName(table, e->d_name, n, e->d_type)) complete = false;
  }
  closedir(dir);
  if (complete && folder::AssignDosNames(table)) {
    for (uint32_t i = 0; i < table.Count; ++i)
      if (hostName == folder::HostName(table, table.Entries[i])) found = table.Entries[i].Dos.Chars;
  }
  folder::FreeNameTable(table);
  return found;
}

// The child's part: drive C: made of the folder, the file converted, the outcome sent.
[[noreturn]] void ConvertInChild(int reportFd, const std::string& folderPath,
                                 const std::string& hostName, const char* dosName, bool dry) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, AbandonAndStop);
  ChildReport report = {kNoDosName, 0};
  std::string dos = dosName != nullptr ? dosName : "";
  if (folderPath.empty() || chdir(folderPath.c_str()) == 0) {
    StartFolder();
    if (dos.empty()) dos = DosNameOf(hostName);
    // A real run reports only its outcome line; a dry run shows each change.
    NameChangeSink sink = dry ? PrintChange : nullptr;
    if (!dos.empty()) report.Outcome = ConvertRosterAlone(dos.c_str(), dry, sink, report.Changes);
  } else {
    report.Outcome = 3;
  }
  AbandonPendingReplacements();  // a replacement whose last bytes could not be written
  ssize_t sent = write(reportFd, &report, sizeof report);
  folder::WriteUserNotes();  // _exit runs no exit handlers
  _exit(sent == static_cast<ssize_t>(sizeof report) ? 0 : 1);
}

std::string OutcomeLine(const std::string& label, const ChildReport& r, bool dry) {
  std::string changed =
      std::to_string(r.Changes) + (r.Changes == 1 ? " name field" : " name fields");
  if (r.Outcome == 0 && dry && r.Changes == 0)
    return label + ": no name field would change (dry run: nothing written)\n";
  if (r.Outcome == 0 && dry)
    return label + ": would be converted, " + changed + " changing (dry run: nothing written)\n";
  if (r.Outcome == 0)
    return label + ": converted, " + (r.Changes == 0 ? std::string("no name field") : changed) +
           " changed\n";
  std::string why = r.Outcome == kNoDosName ? "the name has no DOS name on drive C:"
                                            : BatchOutcomeText(r.Outcome);
  if (r.Outcome != kNoDosName) why += " (error " + std::to_string(r.Outcome) + ")";
  return label + (dry ? ": would not be converted: " : ": not converted: ") + why + "\n";
}

// The file's bytes, so that after a run that stopped before its report the line can say
// whether the file was rewritten. False when they cannot be had (or exceed any heap).
bool FileBytes(const std::string& folderPath, const std::string& hostName, const char* dosName,
               std::string& bytes) {
  int fd = -1;
  if (dosName != nullptr) {
    int folderFd = -1;
    char host[256];
    bool exists = false;
    if (folder::ResolveFinal(dosName, folderFd, host, exists) != 0) return false;
    if (exists) fd = openat(folderFd, host, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    close(folderFd);
  } else {
    std::string path = folderPath.empty() ? hostName : folderPath + "/" + hostName;
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) return false;
  bytes.clear();
  constexpr size_t kMost = 32u << 20;
  char chunk[65536];
  ssize_t n;
  bool whole = true;
  while ((n = read(fd, chunk, sizeof chunk)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + static_cast<size_t>(n) > kMost) {
      whole = false;
      break;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return whole;
}

// Runs one file's conversion in a child and reports it; true when it was converted.
bool ConvertOne(const std::string& label, const std::string& folderPath,
                const std::string& hostName, const char* dosName, bool dry) {
  int fds[2];
  if (pipe(fds) != 0) {
    Say(label + ": not converted: " + std::strerror(errno) + "\n");
    return false;
  }
  currentLabel = label.c_str();
  std::string before;
  bool haveBefore = FileBytes(folderPath, hostName, dosName, before);
  folder::WriteUserNotes();  // said once, not again by the child that inherits them
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    ConvertInChild(fds[1], folderPath, hostName, dosName, dry);
  }
  close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    Say(label + ": not converted: " + std::strerror(errno) + "\n");
    return false;
  }
  ChildReport report{};
  ssize_t got;
  do got = read(fds[0], &report, sizeof report);
  while (got < 0 && errno == EINTR);
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof report)) {
    Say(OutcomeLine(label, report, dry));
    return report.Outcome == 0;
  }
  std::string how = WIFSIGNALED(status)
                        ? "stopped by signal " + std::to_string(WTERMSIG(status))
                        : "stopped by run-time error " + std::to_string(WEXITSTATUS(status));
  // The stopped run's record puts a rewrite in place back together: old or new, no mix.
  folder::FinishPendingRewrites();
  std::string after;
  const char* state = "whether the file was rewritten cannot be told";
  if (haveBefore && FileBytes(folderPath, hostName, dosName, after))
    state = after == before ? "the file is as it was" : "the file had been rewritten before the stop";
  Say(label + ": not converted: " + how + "; " + state + "\n");
  return false;
}

}  // namespace

int ConvertNamedFiles(const char* const* paths, size_t count, bool dry) {
  SetDryRun(dry);
  bool all = true;
  // A file named twice (or by two links) is converted once: a second run would change
  // it again and lose initials.
  struct Seen {
    dev_t Device;
    ino_t Inode;
    std::string Path;
  };
  std::vector<Seen> seen;
  for (size_t i = 0; i < count; ++i) {
    std::string path = paths[i];
    struct stat st;
    const char* refusal = nullptr;
    if (stat(path.c_str(), &st) != 0) {
      refusal = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
      refusal = "a folder, not a roster file";
    } else if (!S_ISREG(st.st_mode)) {
      refusal = "not a regular file";
    }
    if (refusal != nullptr) {
      Say(Shown(path) + ": not converted: " + refusal + "\n");
      all = false;
      continue;
    }
    // Newest first: a replacement may get the number of an inode freed earlier in the run,
    // whose entry then names another file.
    auto same = std::find_if(seen.rbegin(), seen.rend(), [&](const Seen& s) {
      return s.Device == st.st_dev && s.Inode == st.st_ino;
    });
    if (same != seen.rend()) {
      Say(Shown(path) + ": skipped: the same file as " + Shown(same->Path) +
          ", converted once only\n");
      continue;
    }
    seen.push_back({st.st_dev, st.st_ino, path});
    size_t slash = path.find_last_of('/');
    std::string folderPath = slash == std::string::npos ? ""
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
    std::string hostName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!ConvertOne(Shown(path), folderPath, hostName, nullptr, dry)) all = false;
    // The replacement is a new file where the rename could be made.
    if (stat(path.c_str(), &st) == 0) seen.push_back({st.st_dev, st.st_ino, path});
  }
  return all ? 0 : 1;
}

int ConvertYear(const char (&year)[2], bool dry, const char* folder) {
  SetDryRun(dry);
  StartFolder();
  char pattern[8];
  RosterPatternOf(year, pattern);
  std::vector<std::string> names;
  machine::SearchRecord record{};
  for (uint16_t error = machine::FindFirst(pattern, RosterSearchAttribute, record); error == 0;
       error = machine::FindNext(record))
    names.push_back(record.Name);
  if (names.empty()) {
    std::string where = folder != nullptr ? "in '" + Shown(folder) + "'" : "in this folder";
    std::fprintf(stderr, "nameconv: no file matches %s %s\n", pattern, where.c_str());
    return 1;
  }
  bool all = true;
  for (const std::string& name : names)
    if (!ConvertOne(name, "", "", name.c_str(), dry)) all = false;
  return all ? 0 : 1;
}

}  // namespace host
