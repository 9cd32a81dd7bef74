#include "platform/windows/command/batch_run.h"

#include "platform/windows/win32.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>

#include "app/batch_convert.h"
#include "platform/machine.h"
#include "platform/windows/command/full_path.h"
#include "platform/windows/command/launch_checks.h"
#include "platform/windows/command/standard_streams.h"
#include "platform/windows/command/undo_run.h"
#include "platform/shared/batch_lines.h"
#include "platform/shared/history_lines.h"
#include "platform/shared/shown_bytes.h"
#include "platform/windows/folder/dos_paths.h"
#include "platform/windows/folder/history_store.h"
#include "platform/windows/folder/link_trust.h"
#include "platform/windows/folder/listing.h"
#include "platform/windows/folder/quick_stamp.h"
#include "platform/windows/folder/replacement.h"
#include "platform/windows/windows_backend.h"

namespace wincli {

const wchar_t kBatchRun[] = L"--files-of-a-batch";

namespace {

using batch_lines::StoppedFile;

// One file of the batch, as the batch found it before the first run started.
struct Job {
  std::string Label;    // as the lines name it
  std::string Line;     // set: the file's line is this, and no run looks at it
  bool Counts = true;   // a refused file makes the exit code 1, a skipped one not
  std::wstring Folder;  // drive C: of its run, with a trailing separator
  std::string Dos;      // its name there
  std::wstring Host;    // its path as a run finds it
};

enum class Kind : uint32_t { Begin, Change, Done };

// What the run sends per file: Begin (with the checksum of the bytes before), the dry
// run's Change lines (Text bytes follow), Done with the outcome.
struct Message {
  Kind What;
  uint32_t Index;
  uint16_t Outcome;
  uint16_t Changes;
  uint32_t TextLength;
  uint64_t Checksum;
  uint32_t HaveChecksum;
  uint32_t LineEnds;  // Done: the rewrite also gives a roster line its CR LF
};

// The stop that a control event asked for (Ctrl-C, Ctrl-Break), seen by the batch.
volatile LONG stopAsked = 0;

// The exit code of a run that a control event ended (an NTSTATUS of the customer kind,
// so that neither a run-time error's number nor a system status is taken for it).
constexpr DWORD kStoppedByControl = 0xE0000082u;

HANDLE reportTo = nullptr;
std::string currentLabel;
uint32_t currentIndex = 0;

void Out(const std::string& line) { Say(Stream::Output, line); }

bool WriteAll(HANDLE h, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD n = 0;
    if (!WriteFile(h, p, static_cast<DWORD>(size), &n, nullptr) || n == 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

// A file's changes wait for its outcome and go with it in one write: each write to a
// pipe is a round trip to the server under wine, and a dry run has a change per player.
std::string unsent;

void Send(const Message& m, const std::string& text = std::string()) {
  unsent.append(reinterpret_cast<const char*>(&m), sizeof m);
  unsent += text;
  if (m.What == Kind::Change) return;
  WriteAll(reportTo, unsent.data(), unsent.size());  // the batch gone: nothing left to tell
  unsent.clear();
}

// A pipe read as its bytes come, in large pieces, and taken piece by piece.
struct PipeReader {
  explicit PipeReader(HANDLE from) : From(from) {}
  HANDLE From;
  std::string Held;
  size_t At = 0;

  bool Take(void* data, size_t size) {
    while (Held.size() - At < size) {
      Held.erase(0, At);
      At = 0;
      char chunk[65536];
      DWORD n = 0;
      if (!ReadFile(From, chunk, sizeof chunk, &n, nullptr) || n == 0) return false;
      Held.append(chunk, n);
    }
    std::memcpy(data, Held.data() + At, size);
    At += size;
    return true;
  }
};

void SendChange(const NameChange& change) {
  std::string text = batch_lines::ChangeLine(currentLabel, change);
  Send(Message{Kind::Change, currentIndex, 0, 0, static_cast<uint32_t>(text.size()), 0, 0, 0}, text);
}

BOOL WINAPI AbandonOnControl(DWORD) {
  // Ctrl-C, Ctrl-Break or the window closing: the file stays as it was. The run ends here
  // and now: an ExitProcess from this thread, beside a main thread that goes on to its own
  // end, could leave the run waiting for a lock that a thread ended meanwhile held.
  windows::AbandonPendingReplacements();
  TerminateProcess(GetCurrentProcess(), kStoppedByControl);
  return TRUE;
}

BOOL WINAPI StopOnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The run under way gets the same event and ends; the batch then says what it left.
  InterlockedExchange(&stopAsked, 1);
  return TRUE;
}

// A file's identity: the same for every name and link of one file. Its volume's serial
// is asked for only when another file has the same index (under wine each such question
// goes through the mount manager, most of the time the batch spends on a file before
// its run); Path is where to ask.
struct Identity {
  std::wstring Path;
  uint64_t Index = 0;
  uint64_t Volume = 0;
  bool VolumeKnown = false;
};

bool IdentityOf(const std::wstring& path, Identity& id, std::string& why) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = WindowsErrorText(GetLastError());
    return false;
  }
  winfolder::FileStamp stamp;
  bool disk = GetFileType(h) == FILE_TYPE_DISK;
  bool known = disk && winfolder::QuickStampOfHandle(h, 0, stamp);
  DWORD error = GetLastError();
  CloseHandle(h);
  if (!disk) {
    why = "not a regular file";
    return false;
  }
  if (!known) {
    why = WindowsErrorText(error);
    return false;
  }
  id = Identity{path, stamp.Index, 0, false};
  return true;
}

void LearnVolume(Identity& id) {
  winfolder::FileStamp stamp;
  if (id.VolumeKnown || !winfolder::StampOf(id.Path, stamp) || stamp.Index != id.Index) return;
  id.Volume = stamp.Volume;
  id.VolumeKnown = true;
}

// One file under two names. A volume that cannot be told counts as the same: a file
// converted twice loses initials, one left out is only not converted.
bool SameFile(Identity& a, Identity& b) {
  if (a.Index != b.Index) return false;
  LearnVolume(a);
  LearnVolume(b);
  return !a.VolumeKnown || !b.VolumeKnown || a.Volume == b.Volume;
}

// A file as the batch finds it before any run: its identity, and whether it holds what a
// kept conversion wrote (its line then), from one open of it.
bool LookAt(const std::wstring& path, const std::string& label, bool dry, Identity& id, std::string& line,
            std::string& why) {
  line.clear();
  std::string bytes;
  uint8_t sum[32];
  winfolder::FileStamp stamp;
  if (!ConversionsToCompare() || !winfolder::ReadWholeFile(path, bytes, sum, stamp, false))
    return IdentityOf(path, id, why);
  id = Identity{path, stamp.Index, 0, false};
  if (MayBeConvertedBefore(stamp, sum)) {
    LearnVolume(id);
    stamp.Volume = id.Volume;
    if (id.VolumeKnown) line = ConvertedBeforeLine(label, stamp, sum, dry);
  }
  return true;
}

HANDLE InheritableCopy(DWORD which) {
  HANDLE h = GetStdHandle(which), copy = nullptr;
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// FNV-1a over the file's bytes: enough to tell whether a stopped run rewrote it.
bool FileChecksum(const std::wstring& path, uint64_t& sum) {
  if (path.empty()) return false;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  sum = 1469598103934665603ull;
  static char chunk[65536];
  bool whole = GetFileType(f) == FILE_TYPE_DISK;
  while (whole) {
    DWORD n = 0;
    if (!ReadFile(f, chunk, sizeof chunk, &n, nullptr)) {
      whole = false;
    } else if (n == 0) {
      break;
    } else {
      for (DWORD i = 0; i < n; ++i) sum = (sum ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ull;
    }
  }
  CloseHandle(f);
  return whole;
}

// Removes the temporary files that the run with this process id left in the folder.
void RemoveTemporariesOf(const std::wstring& folder, DWORD pid) {
  std::wstring pattern = folder + L"nameconv-" + std::to_wstring(pid) + L"-*.tmp";
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do DeleteFileW((folder + found.cFileName).c_str());
  while (FindNextFileW(h, &found));
  FindClose(h);
}

// A test's way to end a run as if it were killed: at the nth step of its rewrites,
// counting each file's report as the step after its rewrite.
unsigned StopAtStep() {
  wchar_t value[16];
  DWORD n = GetEnvironmentVariableW(L"NAMECONV_TEST_STOP_AT_STEP", value, 16);
  return n == 0 || n >= 16 ? 0 : static_cast<unsigned>(std::wcstoul(value, nullptr, 10));
}

// The jobs as a run reads them from its jobs pipe: index, then four lengths and bytes.
void PutString(std::string& out, const void* data, size_t bytes) {
  uint32_t n = static_cast<uint32_t>(bytes);
  out.append(reinterpret_cast<const char*>(&n), 4);
  out.append(static_cast<const char*>(data), bytes);
}

bool GetString(PipeReader& from, std::string& bytes) {
  uint32_t n = 0;
  if (!from.Take(&n, 4) || n > (1u << 20)) return false;
  bytes.assign(n, '\0');
  return n == 0 || from.Take(bytes.data(), n);
}

std::wstring WideOf(const std::string& bytes) {
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

struct Batch {
  const std::vector<Job>& Jobs;
  bool Dry;
  bool All = true;
  size_t Next = 0;  // the first job without its line

  void SayRefusedUpTo(size_t index) {
    for (; Next < index && Next < Jobs.size(); ++Next) {
      if (Jobs[Next].Line.empty()) continue;
      Out(Jobs[Next].Line);
      if (Jobs[Next].Counts) All = false;
    }
  }

  size_t FirstToRun() const {
    size_t k = Next;
    while (k < Jobs.size() && !Jobs[k].Line.empty()) ++k;
    return k;
  }

  void RefuseNext(const std::string& why) {
    size_t index = FirstToRun();
    SayRefusedUpTo(index);
    Out(batch_lines::RefusedLine(Jobs[index].Label, why));
    All = false;
    Next = index + 1;
  }

  // One run from Next on, fed the jobs through a pipe; returns when it has ended.
  // False when the batch must stop.
  bool Run() {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE reportRead, reportWrite, jobsRead, jobsWrite;
    if (!CreatePipe(&reportRead, &reportWrite, &inheritable, 0)) {
      RefuseNext(WindowsErrorText(GetLastError()));
      return true;
    }
    if (!CreatePipe(&jobsRead, &jobsWrite, &inheritable, 0)) {
      CloseHandle(reportRead);
      CloseHandle(reportWrite);
      RefuseNext(WindowsErrorText(GetLastError()));
      return true;
    }
    SetHandleInformation(reportRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(jobsWrite, HANDLE_FLAG_INHERIT, 0);
    static wchar_t self[32768];
    DWORD selfLength = GetModuleFileNameW(nullptr, self, 32768);
    std::wstring command = QuotedCommandLine(
        {std::wstring(self, selfLength), kBatchRun, std::to_wstring(reinterpret_cast<uintptr_t>(reportWrite)),
         std::to_wstring(reinterpret_cast<uintptr_t>(jobsRead)), Dry ? L"1" : L"0"});
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = InheritableCopy(STD_INPUT_HANDLE);
    start.hStdOutput = InheritableCopy(STD_OUTPUT_HANDLE);
    start.hStdError = InheritableCopy(STD_ERROR_HANDLE);
    PROCESS_INFORMATION run{};
    BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &run);
    DWORD startError = GetLastError();
    CloseHandle(reportWrite);  // the run holds the only writer: its end is the pipe's end
    CloseHandle(jobsRead);
    for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError})
      if (h != nullptr) CloseHandle(h);
    if (!started) {
      CloseHandle(reportRead);
      CloseHandle(jobsWrite);
      RefuseNext(WindowsErrorText(startError));
      return true;
    }
    CloseHandle(run.hThread);
    // Every job from here on; the run reads them all before it reports.
    std::string jobs;
    for (size_t i = Next; i < Jobs.size(); ++i) {
      const Job& j = Jobs[i];
      if (!j.Line.empty()) continue;
      uint32_t index = static_cast<uint32_t>(i);
      jobs.append(reinterpret_cast<const char*>(&index), 4);
      PutString(jobs, j.Folder.data(), j.Folder.size() * sizeof(wchar_t));
      PutString(jobs, j.Dos.data(), j.Dos.size());
      PutString(jobs, j.Label.data(), j.Label.size());
      PutString(jobs, j.Host.data(), j.Host.size() * sizeof(wchar_t));
    }
    WriteAll(jobsWrite, jobs.data(), jobs.size());
    CloseHandle(jobsWrite);

    bool begun = false, progressed = false;
    Message begin{};
    Message m;
    PipeReader reports{reportRead};
    while (reports.Take(&m, sizeof m)) {
      std::string text(m.TextLength, '\0');
      if (m.TextLength > 0 && !reports.Take(text.data(), text.size())) break;
      if (m.Index >= Jobs.size()) break;
      if (m.What == Kind::Begin) {
        SayRefusedUpTo(m.Index);
        begin = m;
        begun = true;
      } else if (m.What == Kind::Change) {
        Out(text);
      } else {
        std::string line = batch_lines::OutcomeLine(Jobs[m.Index].Label, m.Outcome, m.Changes, Dry,
                                                    m.LineEnds != 0, m.Outcome != 0 ? text : std::string());
        Out(text.empty() || m.Outcome != 0 ? line : history_lines::WithoutUndo(line, text));
        if (m.Outcome != 0) All = false;
        begun = false;
        progressed = true;
        Next = m.Index + 1;
      }
    }
    CloseHandle(reportRead);
    WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(run.hProcess, &code);
    CloseHandle(run.hProcess);
    // The event that ended the run reached the whole console: the batch stops too.
    if (code == kStoppedByControl) InterlockedExchange(&stopAsked, 1);
    if (code == 0 && !begun) {
      SayRefusedUpTo(Jobs.size());
      return true;
    }
    // What the stopped run left: its temporary file, and a rewrite in place that its
    // journal takes back to the old bytes (undone, never half done).
    size_t index = begun ? begin.Index : FirstToRun();
    if (index < Jobs.size()) RemoveTemporariesOf(Jobs[index].Folder, run.dwProcessId);
    if (!begun && (progressed || stopAsked != 0)) return stopAsked == 0;
    SayRefusedUpTo(index);
    if (index >= Jobs.size()) return true;
    const Job& job = Jobs[index];
    StoppedFile state = begun && !Dry ? StoppedFile::Unknown : StoppedFile::AsItWas;
    uint64_t after = 0;
    if (begun && !job.Host.empty() && winfolder::PlayBackJournal(job.Host) && begin.HaveChecksum &&
        FileChecksum(job.Host, after))
      state = after == begin.Checksum ? StoppedFile::AsItWas : StoppedFile::Rewritten;
    batch_lines::Stop stop = code == kStoppedByControl ? batch_lines::Stop{batch_lines::Stop::How::Break, 0}
                                                           : batch_lines::StopOfExitCode(code);
    Out(batch_lines::StoppedLine(job.Label, stop, state));
    if (state != StoppedFile::Rewritten) All = false;
    Next = index + 1;
    return stopAsked == 0;
  }
};

// Exit code of a batch stopped by Ctrl-C or Ctrl-Break, as the host's by SIGINT shows.
constexpr int kStoppedBatch = 130;

int RunBatch(const std::vector<Job>& jobs, bool dry) {
  windows::SetDryRun(dry);  // a stopped run's journal is not played back by a dry run either
  Batch batch{jobs, dry};
  SetConsoleCtrlHandler(StopOnControl, TRUE);
  while (stopAsked == 0) {
    batch.SayRefusedUpTo(batch.FirstToRun());
    if (batch.Next >= jobs.size()) break;
    if (!batch.Run()) break;
  }
  if (stopAsked != 0) {
    size_t left = jobs.size() - std::min(batch.Next, jobs.size());
    Say(Stream::Error,
        batch_lines::StoppedBatchLine({batch_lines::Stop::How::Break, 0}, left, jobs.size()));
    return kStoppedBatch;
  }
  return batch.All ? 0 : 1;
}

// The DOS name on drive C: (the file's folder) of the file at the full path, and its
// name on the volume, or the DOS error of listing its folder; empty when it has none.
// Each folder is listed once for the whole batch.
uint16_t DosNameOf(const std::wstring& folder, const std::wstring& full, std::string& dos, std::wstring& host) {
  static std::map<std::wstring, std::map<std::wstring, std::string>> folders;
  dos.clear();
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(full.c_str(), &found);  // the name as the volume has it
  if (h == INVALID_HANDLE_VALUE) return 2;
  FindClose(h);
  auto listed = folders.find(folder);
  if (listed == folders.end()) {
    std::shared_ptr<const winfolder::Listing> listing;
    if (uint16_t error = winfolder::ListingOf(folder, true, listing)) return error;
    std::map<std::wstring, std::string>& names = folders[folder];
    for (const winfolder::ListedEntry& e : listing->Entries) names[e.Host] = e.Dos.Chars;
    listed = folders.find(folder);
  }
  auto entry = listed->second.find(found.cFileName);
  if (entry != listed->second.end()) {
    dos = entry->second;
    host = entry->first;
  }
  return 0;
}

}  // namespace

std::wstring QuotedCommandLine(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const std::wstring& a : arguments) {
    if (!line.empty()) line += L' ';
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += a;
      continue;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : a) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped.
      line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, L'\\');  // before the closing quote
    line += L'"';
  }
  return line;
}

int ConvertNamedFiles(const std::vector<NamedFile>& files, bool dry) {
  // A file named twice (or by two links) is converted once: a second run would change
  // it again and lose initials. Every identity is taken before any file is rewritten.
  struct Seen {
    Identity Id;
    std::string Label;
  };
  std::vector<Seen> seen;
  std::vector<Job> jobs;
  for (const NamedFile& file : files) {
    Job job;
    job.Label = file.Label;
    std::wstring full = FullPath(file.Path);
    DWORD attributes = GetFileAttributesW(full.c_str());
    std::string refusal, before;
    Identity id;
    size_t last = full.find_last_of(L"\\/");
    if (last != std::wstring::npos && winfolder::ForeignLinkOnPath(full.substr(0, last))) {
      refusal = "a symbolic link made by another user on the way, not followed for a rewrite";
    } else if (attributes == INVALID_FILE_ATTRIBUTES) {
      refusal = WindowsErrorText(GetLastError());
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      refusal = "a folder, not a roster file";
    } else {
      LookAt(full, file.Label, dry, id, before, refusal);
    }
    const Seen* same = nullptr;
    for (Seen& s : seen)
      if (refusal.empty() && same == nullptr && SameFile(s.Id, id)) same = &s;
    if (!refusal.empty()) {
      job.Line = batch_lines::RefusedLine(file.Label, refusal);
    } else if (same != nullptr) {
      job.Line = batch_lines::SkippedLine(file.Label, same->Label);
      job.Counts = false;
    } else {
      seen.push_back({id, file.Label});
      size_t separator = full.find_last_of(L"\\/");
      std::wstring folder = separator == std::wstring::npos ? L"." : full.substr(0, separator);
      std::wstring host;
      uint16_t error = DosNameOf(folder, full, job.Dos, host);
      if (error != 0 || job.Dos.empty())
        job.Line = batch_lines::OutcomeLine(file.Label, error != 0 ? error : batch_lines::kNoDosName, 0, dry);
      job.Folder = folder + L"\\";
      job.Host = job.Folder + host;
      if (job.Line.empty()) job.Line = before;
    }
    jobs.push_back(job);
  }
  return RunBatch(jobs, dry);
}

int ConvertYear(const char (&year)[2], bool dry, const char* folder) {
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
    // The folder named: the user may be anywhere else. Control bytes as \xNN.
    std::string where = folder != nullptr ? "in '" + batch_lines::Shown(folder) + "'" : "in this folder";
    Say(Stream::Error, std::string("nameconv: no file matches ") + pattern + " " + where + "\n");
    return 1;
  }
  // The name on the volume beside an alias, and a file listed under two names (hard
  // links) converted once.
  struct Seen {
    Identity Id;
    std::string Label;
  };
  std::vector<Seen> seen;
  std::wstring root = winfolder::Root + L"\\";
  for (Job& job : jobs) {
    job.Folder = root;
    bool exists = false;
    winfolder::ListedEntry entry;
    if (winfolder::ResolveFinal(job.Dos.c_str(), job.Host, exists, entry) != 0 || !exists) {
      job.Host.clear();
      continue;
    }
    job.Label = batch_lines::Label(job.Dos, entry.HostUtf8);
    Identity id;
    std::string before, unused;
    if (!LookAt(job.Host, job.Label, dry, id, before, unused)) continue;
    const Seen* same = nullptr;
    for (Seen& s : seen)
      if (same == nullptr && SameFile(s.Id, id)) same = &s;
    if (same != nullptr) {
      job.Line = batch_lines::SkippedLine(job.Label, same->Label);
      job.Counts = false;
    } else {
      seen.push_back({id, job.Label});
      job.Line = before;
    }
  }
  return RunBatch(jobs, dry);
}

int RunForFiles(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  reportTo = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(argv[2], nullptr, 10)));
  HANDLE jobsFrom = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(argv[3], nullptr, 10)));
  bool dry = std::wcscmp(argv[4], L"1") == 0;
  windows::SetDryRun(dry);
  winfolder::KeepHistory = !dry;
  winfolder::ListEachFolderOnce(true);
  SetConsoleCtrlHandler(AbandonOnControl, TRUE);
  struct Given {
    uint32_t Index;
    std::wstring Folder, Host;
    std::string Dos, Label;
  };
  std::vector<Given> given;
  PipeReader jobs{jobsFrom};
  for (;;) {
    Given g;
    std::string folder, host;
    if (!jobs.Take(&g.Index, 4)) break;
    if (!GetString(jobs, folder) || !GetString(jobs, g.Dos) || !GetString(jobs, g.Label) ||
        !GetString(jobs, host))
      return 2;
    g.Folder = WideOf(folder);
    g.Host = WideOf(host);
    given.push_back(g);
  }
  CloseHandle(jobsFrom);
  unsigned stopAt = StopAtStep();
  if (stopAt != 0) winfolder::InjectFailure(stopAt, winfolder::kEndTheRun);
  std::wstring current;
  bool entered = false;
  for (const Given& g : given) {
    currentIndex = g.Index;
    currentLabel = g.Label;
    if (!entered || g.Folder != current) {
      entered = windows::StartFolder(g.Folder.c_str());
      current = g.Folder;
    }
    Message begin{Kind::Begin, g.Index, 0, 0, 0, 0, 0, 0};
    // A dry run writes nothing: what it leaves needs no checksum to be told.
    begin.HaveChecksum = !dry && FileChecksum(g.Host, begin.Checksum);
    Send(begin);
    Message done{Kind::Done, g.Index, 3, 0, 0, 0, 0, 0};  // no such folder, unless it is drive C:
    if (entered) {
      // A real run reports only its outcome line; a dry run shows each change.
      RosterChanges changes;
      winfolder::ForgetLinkRefusal();  // an earlier file's refusal is not this one's
      done.Outcome = ConvertRosterAlone(g.Dos.c_str(), dry, dry ? SendChange : nullptr, changes);
      done.Changes = changes.Fields;
      done.LineEnds = changes.LineEnds;
    }
    windows::AbandonPendingReplacements();  // a replacement whose last bytes could not be written
    // A refusal with words of its own (a link not followed) sends them along.
    // A conversion sends why it cannot be undone, when its history entry could not be kept.
    std::string why = done.Outcome != 0 && entered ? winfolder::LinkRefusal() : winfolder::HistoryNotKeptWhy();
    done.TextLength = static_cast<uint32_t>(why.size());
    std::string notes = winfolder::TakeLinkNotes();
    if (!notes.empty()) Say(Stream::Error, notes);
    if (stopAt != 0) winfolder::InjectedFailure();  // the step a test can stop at after the rewrite
    Send(done, why);
  }
  CloseHandle(reportTo);
  return 0;
}

}  // namespace wincli
