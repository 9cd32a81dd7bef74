// The files of a batch are converted by one child process, one after the other, so that
// the folder is listed once and no process is started per file. A read or write fault in
// the middle of a file ends the child with the run-time error report, as in the
// full-screen converter; the safe replacement keeps that file old or new, the parent
// says which, and a new child carries on from the next file.
//
// The parent alone writes standard output: the child sends it each file's dry-run changes
// and its outcome through a pipe, so the lines stay in order whatever ends the child, and
// a write error is seen in one place; which file a child was in when it ended (with a
// checksum of the bytes before) the parent finds in memory the two share.
#include "platform/host/batch_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/batch_convert.h"
#include "platform/host/folder/dos_paths.h"
#include "platform/host/folder/folder_control.h"
#include "platform/host/folder/folder_views.h"
#include "platform/host/folder/history_store.h"
#include "platform/host/folder/link_trust.h"
#include "platform/host/folder/pending_rewrites.h"
#include "platform/host/folder/replacement.h"
#include "platform/host/folder/user_notes.h"
#include "platform/host/host.h"
#include "platform/host/undo_run.h"
#include "platform/machine.h"
#include "platform/shared/batch_lines.h"
#include "platform/shared/history_lines.h"
#include "platform/shared/rewrite_refusal.h"

namespace host {
namespace {

using batch_lines::StoppedFile;

// One file of the batch, as the parent found it before the first child started.
struct Job {
  std::string Label;     // as the lines name it
  std::string Line;      // set: the file's line is this, and no run looks at it
  bool Counts = true;    // a refused file makes the batch's exit code 1, a skipped one not
  std::string Folder;    // --convert: the folder as given ("" the current one)
  std::string HostName;  // --convert: its name there
  std::string Path;      // --convert: the path as given
  std::string Dos;       // --year: its name on drive C:
};

enum class Kind : uint32_t { Change, Done };

// What the child sends per file: the dry run's Change lines (Text bytes follow), Done
// with the outcome.
struct Message {
  Kind What;
  uint32_t Index;
  uint16_t Outcome;
  uint16_t Changes;
  uint32_t TextLength;
  uint32_t LineEnds;  // Done: the rewrite also gives a roster line its CR LF
};

// The file a child is in, kept in memory it shares with the parent: the parent reads it
// once the child has ended, so telling it costs the child no write and the parent no
// wake-up. Begun is set last, so a child ended at any point leaves a whole record.
struct UnderWay {
  std::atomic<uint32_t> Begun;
  uint32_t Index;
  uint32_t HaveChecksum;  // Checksum: of the bytes before (a real run)
  uint64_t Checksum;
};
UnderWay* underWay = nullptr;

// The child's files whose replacement waits in its group: each said once its group is
// committed, in order. Files[Reported..Count) have no line yet; a child ended with some
// there leaves the parent to tell each one old or new by its checksum. Count and
// Reported are set last, so a child ended at any point leaves whole entries.
constexpr uint32_t kQueuedSlots = 256;  // more than a group holds
struct QueuedFile {
  uint32_t Index;
  uint32_t HaveChecksum;
  uint64_t Checksum;  // of the bytes before
};
struct QueuedFiles {
  std::atomic<uint32_t> Count;
  std::atomic<uint32_t> Reported;
  QueuedFile Files[kQueuedSlots];
};
QueuedFiles* queued = nullptr;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kNotedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Signals the batch was started with ignored (a background job of a script): they stay
// ignored in the parent and in every child.
bool startedIgnored[NSIG];

volatile sig_atomic_t stopSignal = 0;
volatile pid_t runningChild = -1;

std::string currentLabel;
uint32_t currentIndex = 0;

bool SendAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Standard output; the first error ends the batch (errno kept in outputError). Lines
// are gathered and written before the parent waits for the child again, so a line is
// out as soon as nothing more is ready, without a write per line.
int outputError = 0;
std::string unsaid;
constexpr size_t kSayAtOnce = 65536;

void SayGathered() {
  if (outputError == 0 && !unsaid.empty() && !SendAll(STDOUT_FILENO, unsaid.data(), unsaid.size()))
    outputError = errno != 0 ? errno : EIO;
  unsaid.clear();
}

bool Say(const std::string& line) {
  if (outputError != 0) return false;
  unsaid += line;
  if (unsaid.size() >= kSayAtOnce) SayGathered();
  return outputError == 0;
}

// The child's messages go through memory the two share, a ring that the parent empties:
// a message is whole there before the child counts it written, and stays readable
// after the child has ended, so no message is lost or cut whatever ends the child, and
// a file costs no write and no wake-up of the parent. The parent looks at the ring
// every kLookEveryMs, and at once when the child ends or the ring fills; so a line
// is out at most that long after its file.
constexpr size_t kRingBytes = 1u << 20;
constexpr int kLookEveryMs = 10;
struct Ring {
  std::atomic<uint64_t> Written;  // bytes the child has put in, ever
  std::atomic<uint64_t> Taken;    // bytes the parent has taken out, ever
  std::atomic<uint32_t> ChildWaits;
  char Bytes[kRingBytes];
};
Ring* ring = nullptr;
int wakeParentFd = -1;  // the child's: a byte asks the parent to look now
int wakeChildFd = -1;   // the child's: the parent's byte says it has taken some out
pid_t parentPid = 0;

// Waits until the parent has taken enough out for size more bytes; false when the
// parent is gone.
bool reporting = false;  // within a group's report: its commit is under way

bool RoomFor(size_t size) {
  // A wait for the parent may be long (its output may be a pipe nobody reads yet): the
  // files waiting in the group are made final first, not left hanging on it.
  if (!reporting && kRingBytes - (ring->Written.load() - ring->Taken.load()) < size &&
      folder::ReadyReplacements() > 0)
    folder::CommitReplacementGroup();
  while (kRingBytes - (ring->Written.load() - ring->Taken.load()) < size) {
    ring->ChildWaits.store(1);
    if (kRingBytes - (ring->Written.load() - ring->Taken.load()) >= size) break;
    char b = 1;
    if (write(wakeParentFd, &b, 1) < 0 && errno != EINTR && errno != EAGAIN) return false;
    ssize_t n = read(wakeChildFd, &b, 1);
    if (n == 0) return false;  // the parent's end closed: it is gone
  }
  ring->ChildWaits.store(0);
  return true;
}

void PutInRing(const void* data, size_t size, uint64_t at) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    size_t offset = static_cast<size_t>(at % kRingBytes);
    size_t piece = std::min(size, kRingBytes - offset);
    std::memcpy(ring->Bytes + offset, p, piece);
    p += piece;
    size -= piece;
    at += piece;
  }
}

void Send(const Message& m, const std::string& text = std::string()) {
  size_t size = sizeof m + text.size();
  if (size > kRingBytes || !RoomFor(size)) _exit(1);  // nobody to tell any more
  uint64_t at = ring->Written.load();
  PutInRing(&m, sizeof m, at);
  PutInRing(text.data(), text.size(), at + sizeof m);
  ring->Written.store(at + size);  // the message whole first, then counted
  // Half full: the parent is asked to look now, before the child has to wait for it.
  uint64_t held = at + size - ring->Taken.load();
  if (held >= kRingBytes / 2 && held - size < kRingBytes / 2) {
    char b = 1;
    if (write(wakeParentFd, &b, 1) < 0) {
    }  // a full pipe has woken it already
  }
}

// The parent's end: what the ring holds, taken into Buffer; the pipe only wakes it and
// tells, by its end, that the child has ended.
struct MessageReader {
  int Fd;        // the read end of the child's wake-up pipe
  int WakeChild; // the write end of the pipe the child waits on when the ring is full
  std::string Buffer;
  size_t At = 0;
  bool Ended = false;

  bool Ready() const {
    if (Buffer.size() - At < sizeof(Message)) return false;
    Message m;
    std::memcpy(&m, Buffer.data() + At, sizeof m);
    return Buffer.size() - At - sizeof m >= m.TextLength;
  }

  // What the ring holds now, into Buffer; true when there was any.
  bool Take() {
    uint64_t written = ring->Written.load(), taken = ring->Taken.load();
    if (written == taken) return false;
    Buffer.erase(0, At);
    At = 0;
    while (taken < written) {
      size_t offset = static_cast<size_t>(taken % kRingBytes);
      size_t piece = static_cast<size_t>(std::min<uint64_t>(written - taken, kRingBytes - offset));
      Buffer.append(ring->Bytes + offset, piece);
      taken += piece;
    }
    ring->Taken.store(taken);
    if (ring->ChildWaits.load() != 0) {
      char b = 1;
      if (write(WakeChild, &b, 1) < 0) {
      }  // a child gone needs no wake-up
    }
    return true;
  }

  // The next whole message; false once the child has ended and none is left (a message
  // the child had not counted written is not there).
  bool Next(Message& m, std::string& text) {
    while (!Ready()) {
      if (Take()) continue;
      if (Ended) return false;
      struct pollfd p = {Fd, POLLIN, 0};
      int n = poll(&p, 1, kLookEveryMs);
      if (n < 0 && errno != EINTR) return false;
      if (n > 0) {
        char chunk[256];
        ssize_t got = read(Fd, chunk, sizeof chunk);
        if (got == 0) Ended = true;  // after the child's last message: Take finds it
        if (got < 0 && errno != EINTR && errno != EAGAIN) Ended = true;
      }
    }
    std::memcpy(&m, Buffer.data() + At, sizeof m);
    text.assign(Buffer, At + sizeof m, m.TextLength);
    At += sizeof m + m.TextLength;
    return true;
  }
};

void SendChange(const NameChange& change) {
  std::string text = batch_lines::ChangeLine(currentLabel, change);
  Message m{Kind::Change, currentIndex, 0, 0, static_cast<uint32_t>(text.size()), 0};
  Send(m, text);
}

void AbandonAndStop(int sig) {
  AbandonPendingReplacements();
  signal(sig, SIG_DFL);
  raise(sig);
}

void NoteStop(int sig) {
  stopSignal = sig;
  // A signal sent to the parent alone reaches the child too; from the terminal it has it.
  pid_t child = runningChild;
  if (child > 0) kill(child, sig);
}

void SetStopHandlers(void (*handler)(int)) {
  for (int sig : kStopSignals) {
    if (startedIgnored[sig]) continue;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

void NoteIgnoredSignals() {
  for (int sig : kNotedSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    startedIgnored[sig] = old.sa_handler == SIG_IGN;
  }
}

// FNV-1a over the file's bytes: enough to tell whether a stopped run rewrote it.
bool ChecksumOf(int fd, uint64_t& sum) {
  sum = 1469598103934665603ull;
  char chunk[65536];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    for (ssize_t i = 0; i < n; ++i) sum = (sum ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ull;
  }
  return true;
}

// The checksum of the job's file as the process finds it now (the parent by the path as
// given or through drive C:, the child in the file's own folder).
bool FileChecksum(const Job& job, bool inItsFolder, uint64_t& sum) {
  int fd = -1;
  if (!job.Dos.empty()) {
    int folderFd = -1;
    char host[256];
    bool exists = false;
    if (folder::ResolveFinal(job.Dos.c_str(), folderFd, host, exists) != 0) return false;
    if (exists) fd = openat(folderFd, host, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    close(folderFd);
  } else {
    fd = open((inItsFolder ? job.HostName : job.Path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ChecksumOf(fd, sum);
  close(fd);
  return ok;
}

// The child's way into a job's folder: drive C: made of it once, and the DOS name of each
// host name there from the one listing.
struct ChildFolder {
  int StartFd = -1;  // the folder the batch was started in
  bool Entered = false;
  std::string Path;
  std::unordered_map<std::string, std::string> DosOf;

  bool Enter(const std::string& path) {
    if (Entered && path == Path) return true;
    Entered = false;
    DosOf.clear();
    if (fchdir(StartFd) != 0 || (!path.empty() && chdir(path.c_str()) != 0)) return false;
    StartFolder();
    folder::WriteUserNotes();
    folder::FolderView* view = nullptr;
    if (folder::ViewOfFolder(folder::RootFd, true, view) == 0) {
      for (uint32_t i = 0; i < view->Names.Count; ++i) {
        const folder::NameEntry& e = view->Names.Entries[i];
        DosOf.emplace(folder::HostName(view->Names, e), e.Dos.Chars);
      }
    }
    Path = path;
    Entered = true;
    return true;
  }
};

// A file's line waits for its group at most about this long (seconds).
constexpr double kLongestWaitForLine = 1.0;

double SecondsNow() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The child: converts the jobs from first on, until the last or until something ends it.
[[noreturn]] void ConvertInChild(const std::vector<Job>& jobs, size_t first, bool dry, int wakeParent, int wakeChild,
                                 int startFd) {
  for (int sig : kStopSignals)
    if (!startedIgnored[sig]) signal(sig, AbandonAndStop);
  signal(SIGPIPE, startedIgnored[SIGPIPE] ? SIG_IGN : SIG_DFL);  // a parent gone ends it
  wakeParentFd = wakeParent;
  wakeChildFd = wakeChild;
  // The run-time report goes to standard error: standard output is the parent's alone.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  ChildFolder place;
  place.StartFd = startFd;
  // A real run's files are replaced in groups: one sync for many. A file's line is sent
  // once its group has made it final; one that is not queued (refused, failed, rewritten
  // in place) has the group committed first, so that the lines keep the files' order.
  std::deque<Message> waiting;  // the Done of each queued file, in order
  double groupBegan = 0;        // when the first of them was queued
  auto committed = [&waiting](uint32_t, uint16_t outcome, rewrite::RefusalCause cause) {
    if (waiting.empty()) return;
    Message done = waiting.front();
    waiting.pop_front();
    done.Outcome = outcome;
    std::string text;
    if (outcome != 0) {
      const char* words = rewrite::RefusalWords(cause);
      if (words != nullptr) text = words;
    } else {
      text = folder::HistoryNotKeptWhy();
    }
    done.TextLength = static_cast<uint32_t>(text.size());
    reporting = true;
    Send(done, text);
    reporting = false;
    queued->Reported.store(queued->Reported.load() + 1);
  };
  if (!dry) folder::BeginReplacementGroup(committed);
  for (size_t i = first; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    if (!job.Line.empty()) continue;
    if (getppid() != parentPid) _exit(1);  // a parent gone: nobody would tell the outcome
    currentIndex = static_cast<uint32_t>(i);
    currentLabel = job.Label;
    Message done{Kind::Done, currentIndex, 0, 0, 0, 0};
    std::string dos = job.Dos;
    // Another folder is drive C: made anew; what waits in the group is final first.
    if (!place.Entered || job.Folder != place.Path) folder::CommitReplacementGroup();
    // Drive C: made anew once per child, so no descriptor of the parent's is shared.
    bool inFolder = place.Enter(job.Folder);
    if (dos.empty()) {
      auto found = place.DosOf.find(job.HostName);
      if (inFolder && found != place.DosOf.end()) dos = found->second;
    }
    underWay->Begun.store(0);
    underWay->Index = currentIndex;
    // A dry run writes nothing: what it leaves needs no checksum to be told.
    uint64_t sum = 0;
    underWay->HaveChecksum = !dry && inFolder && FileChecksum(job, true, sum);
    underWay->Checksum = sum;
    underWay->Begun.store(1);
    if (!inFolder) {
      done.Outcome = 3;
    } else if (dos.empty()) {
      done.Outcome = batch_lines::kNoDosName;
    } else {
      // A real run reports only its outcome line; a dry run shows each change.
      RosterChanges changes;
      folder::ForgetLinkRefusal();  // an earlier file's refusal is not this one's
      folder::ClearRefusal();
      done.Outcome = ConvertRosterAlone(dos.c_str(), dry, dry ? SendChange : nullptr, changes);
      done.Changes = changes.Fields;
      done.LineEnds = changes.LineEnds;
    }
    // A replacement whose last bytes could not be written; the group's ready ones stay.
    folder::AbandonUnqueuedReplacements();
    if (!dry && folder::TakeQueuedReplacement() != 0 && done.Outcome == 0) {
      uint32_t n = queued->Count.load();
      queued->Files[n % kQueuedSlots] = QueuedFile{currentIndex, underWay->HaveChecksum, underWay->Checksum};
      queued->Count.store(n + 1);
      if (waiting.empty()) groupBegan = SecondsNow();
      waiting.push_back(done);
      folder::WriteUserNotes();
      // Slow files (large ones, a slow disk) do not keep the lines back for long.
      if (SecondsNow() - groupBegan >= kLongestWaitForLine) folder::CommitReplacementGroup();
      continue;
    }
    folder::CommitReplacementGroup();  // the lines of the files before this one first
    // A refusal with words of its own (a link not followed, a kept journal, no state
    // folder, ...) sends them along: the DOS error alone would name the wrong cause. A
    // conversion sends why it cannot be undone, when its history entry could not be kept.
    std::string text;
    if (done.Outcome != 0 && !dos.empty() && inFolder) {
      text = folder::LinkRefusal();
      const char* words = rewrite::RefusalWords(folder::LastRefusal());
      if (text.empty() && words != nullptr) text = words;
    } else if (done.Outcome == 0) {
      text = folder::HistoryNotKeptWhy();
    }
    done.TextLength = static_cast<uint32_t>(text.size());
    Send(done, text);
    folder::WriteUserNotes();
  }
  if (!dry) folder::EndReplacementGroup();
  folder::WriteUserNotes();
  _exit(0);  // no exit handlers: the notes are said, no replacement is pending
}

struct Batch {
  std::vector<Job>& Jobs;
  bool Dry;
  bool All = true;
  size_t Next = 0;  // the first job without its line

  // Lines of the jobs before index that no run looks at.
  void SayRefusedUpTo(size_t index) {
    for (; Next < index && Next < Jobs.size(); ++Next) {
      if (Jobs[Next].Line.empty()) continue;
      Say(Jobs[Next].Line);
      if (Jobs[Next].Counts) All = false;
    }
  }

  // One child from Next on; returns when it has ended. False when the batch must stop.
  bool RunChild(int startFd) {
    // fds: the child's wake-up of the parent; back: the parent's of a child that waits
    // for room in the ring. Neither waker ever blocks on a full pipe.
    int fds[2], back[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return RefuseNext(std::strerror(errno));
    if (pipe2(back, O_CLOEXEC) != 0) {
      int error = errno;
      close(fds[0]);
      close(fds[1]);
      return RefuseNext(std::strerror(error));
    }
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    fcntl(back[1], F_SETFL, O_NONBLOCK);
    folder::WriteUserNotes();  // said once, not again by the child that inherits them
    SayGathered();  // out before the new child's own words on standard error
    size_t first = Next;
    underWay->Begun.store(0);
    ring->Written.store(0);
    ring->Taken.store(0);
    ring->ChildWaits.store(0);
    queued->Count.store(0);
    queued->Reported.store(0);
    parentPid = getpid();
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      close(back[1]);
      ConvertInChild(Jobs, first, Dry, fds[1], back[0], startFd);
    }
    int forkError = errno;
    close(fds[1]);
    close(back[0]);
    if (child < 0) {
      close(fds[0]);
      close(back[1]);
      return RefuseNext(std::strerror(forkError));
    }
    runningChild = child;
    if (stopSignal != 0) kill(child, stopSignal);  // came between the check and the fork
    bool progressed = false;
    Message m;
    std::string text;
    MessageReader reader{fds[0], back[1], {}};
    while (true) {
      if (!reader.Ready()) SayGathered();  // all that is known is said before waiting
      if (outputError != 0) {
        kill(child, startedIgnored[SIGTERM] ? SIGKILL : SIGTERM);
        break;
      }
      if (!reader.Next(m, text)) break;
      if (m.Index >= Jobs.size()) break;
      SayRefusedUpTo(m.Index);
      if (m.What == Kind::Change) {
        Say(text);
      } else {
        std::string line = batch_lines::OutcomeLine(Jobs[m.Index].Label, m.Outcome, m.Changes, Dry,
                                                    m.LineEnds != 0, m.Outcome != 0 ? text : std::string());
        Say(text.empty() || m.Outcome != 0 ? line : history_lines::WithoutUndo(line, text));
        if (m.Outcome != 0) All = false;
        progressed = true;
        Next = m.Index + 1;
        SayRefusedUpTo(FirstToRun());  // the refused ones up to the child's next file
      }
      if (outputError != 0) {
        // Nobody reads the lines any more: the file under way stays old or becomes new.
        kill(child, startedIgnored[SIGTERM] ? SIGKILL : SIGTERM);
        break;
      }
    }
    close(fds[0]);
    close(back[1]);
    SayGathered();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    runningChild = -1;
    // In a file whose outcome has not come: the one it was in when it ended.
    bool begun = underWay->Begun.load() != 0 && underWay->Index >= Next && underWay->Index < Jobs.size();
    size_t beginIndex = underWay->Index;
    // A child ended by Ctrl-C or a kill of the kind ends the batch, as it would have ended
    // the parent (a signal for the child alone may have been meant for the whole job).
    if (WIFSIGNALED(status) && stopSignal == 0)
      for (int sig : kStopSignals)
        if (WTERMSIG(status) == sig && !startedIgnored[sig]) stopSignal = sig;
    bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!clean) {
      // The stopped run's record puts a rewrite in place back together: old or new, no mix.
      folder::FinishPendingRewrites();
      folder::WriteUserNotes();
    }
    if (outputError != 0) return false;
    batch_lines::Stop stop =
        WIFSIGNALED(status)
            ? batch_lines::Stop{batch_lines::Stop::How::Signal, static_cast<uint32_t>(WTERMSIG(status))}
            : batch_lines::Stop{batch_lines::Stop::How::RunTimeError, static_cast<uint32_t>(WEXITSTATUS(status))};
    // A run-time error ends only its own file's conversion: the files that waited in the
    // group, still as they were, are converted again by the next child.
    bool retry = WIFEXITED(status) && WEXITSTATUS(status) != 0 && stopSignal == 0;
    size_t retryFrom = Jobs.size();
    bool told = TellQueued(stop, retry, retryFrom);
    if (begun && WasQueued(beginIndex)) begun = false;  // its line is set already
    if (clean && !begun) {
      SayRefusedUpTo(Jobs.size());
      return true;
    }
    // Ended between two files: its successor carries on, unless a stop was asked for or
    // the child got nowhere (then the next file takes the blame, so the batch moves on).
    if (!begun && (progressed || told || stopSignal != 0)) {
      SayRefusedUpTo(std::min(retryFrom, FirstToRun()));
      return outputError == 0 && stopSignal == 0;
    }
    size_t index = begun ? beginIndex : FirstToRun();
    if (index >= Jobs.size()) {
      SayRefusedUpTo(retryFrom);
      return true;
    }
    StoppedFile state = begun && !Dry ? StoppedFile::Unknown : StoppedFile::AsItWas;
    uint64_t after = 0;
    if (begun && underWay->HaveChecksum && FileChecksum(Jobs[index], false, after))
      state = after == underWay->Checksum ? StoppedFile::AsItWas : StoppedFile::Rewritten;
    // Said in its place among the others: the files before it may be converted again.
    SetLine(index, batch_lines::StoppedLine(Jobs[index].Label, stop, state), state != StoppedFile::Rewritten);
    SayRefusedUpTo(std::min(retryFrom, FirstToRun()));
    return outputError == 0 && stopSignal == 0;
  }

  void SetLine(size_t index, const std::string& line, bool counts) {
    Jobs[index].Line = line;
    Jobs[index].Counts = counts;
  }

  // Whether the ended child had queued the job at index and not said it.
  bool WasQueued(size_t index) const {
    for (uint32_t k = queued->Reported.load(); k != queued->Count.load(); ++k)
      if (queued->Files[k % kQueuedSlots].Index == index) return true;
    return false;
  }

  // The files an ended child left waiting in its group, without their lines: each one's
  // line set, old or new by its checksum, or (retry, as it was) the file left for the
  // next child, retryFrom the first of those. True when there was any.
  bool TellQueued(batch_lines::Stop stop, bool retry, size_t& retryFrom) {
    bool any = false;
    for (uint32_t k = queued->Reported.load(); k != queued->Count.load(); ++k) {
      const QueuedFile& q = queued->Files[k % kQueuedSlots];
      if (q.Index < Next || q.Index >= Jobs.size() || !Jobs[q.Index].Line.empty()) continue;
      any = true;
      StoppedFile state = StoppedFile::Unknown;
      uint64_t after = 0;
      if (q.HaveChecksum && FileChecksum(Jobs[q.Index], false, after))
        state = after == q.Checksum ? StoppedFile::AsItWas : StoppedFile::Rewritten;
      if (retry && state == StoppedFile::AsItWas) {
        retryFrom = std::min<size_t>(retryFrom, q.Index);
        continue;
      }
      SetLine(q.Index, batch_lines::StoppedLine(Jobs[q.Index].Label, stop, state), state != StoppedFile::Rewritten);
    }
    return any;
  }

  // The first job from Next on that a run looks at (Jobs.size() when none is left).
  size_t FirstToRun() const {
    size_t k = Next;
    while (k < Jobs.size() && !Jobs[k].Line.empty()) ++k;
    return k;
  }

  bool RefuseNext(const char* why) {
    size_t index = FirstToRun();
    SayRefusedUpTo(index);
    Say(batch_lines::RefusedLine(Jobs[index].Label, why));
    All = false;
    Next = index + 1;
    return outputError == 0;
  }
};


int RunBatch(std::vector<Job>& jobs, bool dry) {
  void* shared = mmap(nullptr, sizeof(UnderWay) + sizeof(QueuedFiles) + sizeof(Ring), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::fprintf(stderr, "nameconv: %s\n", std::strerror(errno));
    return 1;
  }
  underWay = new (shared) UnderWay{};
  queued = new (static_cast<char*>(shared) + sizeof(UnderWay)) QueuedFiles;  // mapped as zeros
  ring = new (static_cast<char*>(shared) + sizeof(UnderWay) + sizeof(QueuedFiles)) Ring;
  Batch batch{jobs, dry};
  int startFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  SetStopHandlers(NoteStop);
  // A closed pipe is an output error of the parent's own, seen as EPIPE.
  signal(SIGPIPE, SIG_IGN);
  while (stopSignal == 0 && outputError == 0) {
    batch.SayRefusedUpTo(batch.FirstToRun());
    if (batch.Next >= jobs.size() || outputError != 0) break;
    if (!batch.RunChild(startFd)) break;
  }
  if (startFd >= 0) close(startFd);
  SayGathered();
  if (outputError == EPIPE && !startedIgnored[SIGPIPE]) {
    // As any filter ends when its reader has gone: by SIGPIPE, without a word.
    signal(SIGPIPE, SIG_DFL);
    raise(SIGPIPE);
  }
  if (outputError != 0) {
    std::fprintf(stderr, "nameconv: write error: %s\n", std::strerror(outputError));
    return 1;
  }
  if (int sig = stopSignal) {
    size_t left = jobs.size() - std::min(batch.Next, jobs.size());
    std::string last =
        batch_lines::StoppedBatchLine({batch_lines::Stop::How::Signal, static_cast<uint32_t>(sig)}, left, jobs.size());
    std::fputs(last.c_str(), stderr);
    std::fflush(stderr);
    // Ended by the signal itself, so that a shell or script that started it sees so.
    signal(sig, SIG_DFL);
    raise(sig);
    return 128 + sig;
  }
  return batch.All ? 0 : 1;
}

// A file named twice (or by two links) is converted once, under the first of its names
// that is not a symbolic link: a link that another user made, or one that leads out of
// the folder, is refused, and must not keep the file it leads to from being converted.
using FileId = std::pair<dev_t, ino_t>;
struct FirstName {
  std::string Label;
  size_t Job;
  bool ViaLink;
};
using FirstNames = std::map<FileId, FirstName>;

// True when job index is the name its file is converted under (so far); an earlier name
// that was a link then becomes the skipped one. False: skip this one, as the same file
// as seen[its id].Label.
bool FirstNameOfItsFile(FirstNames& seen, std::vector<Job>& jobs, size_t index, const std::string& label,
                        const struct stat& st, bool viaLink) {
  auto found = seen.emplace(FileId{st.st_dev, st.st_ino}, FirstName{label, index, viaLink});
  if (found.second) return true;
  FirstName& first = found.first->second;
  if (!first.ViaLink || viaLink) return false;
  Job& earlier = jobs[first.Job];
  earlier.Line = batch_lines::SkippedLine(earlier.Label, label);
  earlier.Counts = false;
  first = FirstName{label, index, false};
  return true;
}

}  // namespace

// Another user's link in the file's folder path would make drive C: a folder of their
// choosing; the file's own link is checked where it is opened. "" when none.
static std::string ForeignLinkRefusal(const std::string& path) {
  size_t slash = path.find_last_of('/');
  unsigned owner;
  if (slash == std::string::npos || !folder::ForeignLinkOnPath(path.substr(0, slash + 1).c_str(), owner)) return "";
  return "a symbolic link made by another user (uid " + std::to_string(owner) + ") on the way, not followed for a rewrite";
}

int ConvertNamedFiles(const char* const* paths, size_t count, bool dry) {
  SetDryRun(dry);
  NoteIgnoredSignals();
  // A file named twice (or by two links) is converted once: a second run would change
  // it again and lose initials. Every identity is taken before any file is rewritten.
  FirstNames seen;
  std::vector<Job> jobs;
  for (size_t i = 0; i < count; ++i) {
    Job job;
    job.Path = paths[i];
    job.Label = batch_lines::Shown(job.Path);
    struct stat st;
    const char* refusal = nullptr;
    std::string foreign = ForeignLinkRefusal(job.Path);
    if (!foreign.empty()) {
      refusal = foreign.c_str();
    } else if (stat(job.Path.c_str(), &st) != 0) {
      refusal = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
      refusal = "a folder, not a roster file";
    } else if (!S_ISREG(st.st_mode)) {
      refusal = "not a regular file";
    }
    if (refusal != nullptr) {
      job.Line = batch_lines::RefusedLine(job.Label, refusal);
      jobs.push_back(job);
      continue;
    }
    struct stat link;
    bool viaLink = lstat(job.Path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (!FirstNameOfItsFile(seen, jobs, jobs.size(), job.Label, st, viaLink)) {
      job.Line = batch_lines::SkippedLine(job.Label, seen[FileId{st.st_dev, st.st_ino}].Label);
      job.Counts = false;
      jobs.push_back(job);
      continue;
    }
    size_t slash = job.Path.find_last_of('/');
    job.Folder = slash == std::string::npos ? "" : slash == 0 ? "/" : job.Path.substr(0, slash);
    job.HostName = slash == std::string::npos ? job.Path : job.Path.substr(slash + 1);
    if (MayBeConvertedBefore(st, ConvertAgain)) {
      int fd = open(job.Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      job.Line = ConvertedBeforeLine(job.Label, fd, ConvertAgain, dry);
      if (fd >= 0) close(fd);
    }
    jobs.push_back(job);
  }
  return RunBatch(jobs, dry);
}

int ConvertYear(const char (&year)[2], bool dry, const char* folder) {
  SetDryRun(dry);
  NoteIgnoredSignals();
  StartFolder();
  char pattern[8];
  RosterPatternOf(year, pattern);
  std::vector<Job> jobs;
  machine::SearchRecord record{};
  for (uint16_t error = machine::FindFirst(pattern, RosterSearchAttribute, record); error == 0;
       error = machine::FindNext(record)) {
    Job job;
    job.Dos = record.Name;
    job.Label = job.Dos;
    jobs.push_back(job);
  }
  if (jobs.empty()) {
    std::string where = folder != nullptr ? "in '" + batch_lines::Shown(folder) + "'" : "in this folder";
    std::fprintf(stderr, "nameconv: no file matches %s %s\n", pattern, where.c_str());
    return 1;
  }
  // The name on the disk beside an alias, and a file listed under two names (hard links,
  // or a link to another roster of the folder) converted once.
  FirstNames seen;
  // The host names from the listing just made, not a path walk per file, and the kind
  // of each as the listing read it: a name listed as a regular file is no link.
  struct Listed {
    std::string Host;
    unsigned char Kind;
  };
  std::unordered_map<std::string, Listed> hostOf;
  folder::FolderView* view = nullptr;
  if (folder::ViewOfFolder(folder::RootFd, false, view) == 0) {
    for (uint32_t i = 0; i < view->Names.Count; ++i) {
      const folder::NameEntry& e = view->Names.Entries[i];
      hostOf.emplace(e.Dos.Chars, Listed{folder::HostName(view->Names, e), e.Kind});
    }
  }
  for (size_t i = 0; i < jobs.size(); ++i) {
    Job& job = jobs[i];
    auto found = hostOf.find(job.Dos);
    if (found == hostOf.end()) continue;
    const char* host = found->second.Host.c_str();
    struct stat st, link;
    bool known = fstatat(folder::RootFd, host, &st, 0) == 0;
    bool viaLink = known && found->second.Kind != DT_REG &&
                   fstatat(folder::RootFd, host, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode);
    job.Label = batch_lines::Label(job.Dos, host);
    if (!known) continue;
    if (MayBeConvertedBefore(st, ConvertAgain)) {
      int fd = openat(folder::RootFd, host, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      job.Line = ConvertedBeforeLine(job.Label, fd, ConvertAgain, dry);
      if (fd >= 0) close(fd);
    }
    if (!FirstNameOfItsFile(seen, jobs, i, job.Label, st, viaLink)) {
      job.Line = batch_lines::SkippedLine(job.Label, seen[FileId{st.st_dev, st.st_ino}].Label);
      job.Counts = false;
    }
  }
  return RunBatch(jobs, dry);
}

}  // namespace host
