#include "platform/windows/command/batch_run.h"

#include "platform/windows/win32.h"

#include <cstdio>
#include <cwchar>
#include <memory>

#include "app/batch_convert.h"
#include "platform/machine.h"
#include "platform/windows/command/batch_lines.h"
#include "platform/windows/command/launch_checks.h"
#include "platform/windows/command/standard_streams.h"
#include "platform/shared/shown_bytes.h"
#include "platform/windows/folder/dos_paths.h"
#include "platform/windows/folder/link_trust.h"
#include "platform/windows/folder/listing.h"
#include "platform/windows/folder/replacement.h"
#include "platform/windows/windows_backend.h"

namespace wincli {

const wchar_t kOneFileRun[] = L"--one-file-of-a-batch";

namespace {

// What a run for one file tells the batch when it got as far as an outcome.
struct Report {
  uint16_t Outcome;
  uint16_t Changes;
  char Reason[160];  // a refusal's own words, when it has them
};

std::string currentLabel;

void Out(const std::string& line) { Say(Stream::Output, line); }

void PrintChange(const NameChange& change) { Out(ChangeLine(currentLabel, change)); }

BOOL WINAPI AbandonOnControl(DWORD) {
  // Ctrl-C, Ctrl-Break or the window closing: the file stays as it was.
  windows::AbandonPendingReplacements();
  return FALSE;
}

// A file's identity: the same for every name and link of one file.
struct Identity {
  DWORD Volume = 0, High = 0, Low = 0;
  bool operator==(const Identity& o) const { return Volume == o.Volume && High == o.High && Low == o.Low; }
};

bool IdentityOf(const std::wstring& path, Identity& id, std::string& why) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = WindowsErrorText(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool disk = GetFileType(h) == FILE_TYPE_DISK;
  bool known = disk && GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!disk) {
    why = "not a regular file";
    return false;
  }
  if (!known) {
    why = WindowsErrorText(GetLastError());
    return false;
  }
  id.Volume = info.dwVolumeSerialNumber;
  id.High = info.nFileIndexHigh;
  id.Low = info.nFileIndexLow;
  return true;
}

HANDLE InheritableCopy(DWORD which) {
  HANDLE h = GetStdHandle(which), copy = nullptr;
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// The file's bytes, so that after a run that stopped before its report the line can say
// whether the file was rewritten. False when they cannot be had (or exceed any heap).
bool FileBytes(const std::wstring& path, std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  constexpr size_t kMost = 32u << 20;
  static char chunk[65536];
  bool whole = GetFileType(f) == FILE_TYPE_DISK;
  while (whole) {
    DWORD n = 0;
    if (!ReadFile(f, chunk, sizeof chunk, &n, nullptr) || bytes.size() + n > kMost) {
      whole = false;
    } else if (n == 0) {
      break;
    } else {
      bytes.append(chunk, n);
    }
  }
  CloseHandle(f);
  return whole;
}

// Removes the temporary files that the run with this process id left in the folder.
void RemoveTemporariesOf(const std::wstring& folder, DWORD pid) {
  std::wstring pattern = folder + L"\\nameconv-" + std::to_wstring(pid) + L"-*.tmp";
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  while (FindNextFileW(h, &found));
  FindClose(h);
}

// A test's way to end a run for one file as if it were killed: at the nth step of a
// rewrite, counting the report as the step after the last.
unsigned StopAtStep() {
  wchar_t value[16];
  DWORD n = GetEnvironmentVariableW(L"NAMECONV_TEST_STOP_AT_STEP", value, 16);
  return n == 0 || n >= 16 ? 0 : static_cast<unsigned>(std::wcstoul(value, nullptr, 10));
}

// Runs one file's conversion in a run of its own, with folder (no trailing separator:
// "X:" for a drive's root) as drive C:, and reports it; true when converted. host is
// the file's path as that run finds it.
bool ConvertOne(const std::string& label, const std::wstring& labelWide, const std::wstring& folder,
                const std::string& dosName, const std::wstring& host, bool dry) {
  std::string before;
  bool haveBefore = FileBytes(host, before);
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    Out(label + ": not converted: " + WindowsErrorText(GetLastError()) + "\n");
    return false;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  static wchar_t self[32768];
  DWORD selfLength = GetModuleFileNameW(nullptr, self, 32768);
  std::wstring command = QuotedCommandLine(
      {std::wstring(self, selfLength), kOneFileRun, std::to_wstring(reinterpret_cast<uintptr_t>(writeEnd)),
       dry ? L"1" : L"0", folder + L"\\", winfolder::ToWide(dosName.data(), dosName.size()), labelWide});
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = InheritableCopy(STD_INPUT_HANDLE);
  start.hStdOutput = InheritableCopy(STD_OUTPUT_HANDLE);
  start.hStdError = InheritableCopy(STD_ERROR_HANDLE);
  PROCESS_INFORMATION run{};
  BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &run);
  DWORD startError = GetLastError();
  CloseHandle(writeEnd);  // the run holds the only writer: its end is the pipe's end
  for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError})
    if (h != nullptr) CloseHandle(h);
  if (!started) {
    CloseHandle(readEnd);
    Out(label + ": not converted: " + WindowsErrorText(startError) + "\n");
    return false;
  }
  CloseHandle(run.hThread);
  Report report{};
  DWORD got = 0;
  while (got < sizeof report) {
    DWORD n = 0;
    if (!ReadFile(readEnd, reinterpret_cast<char*>(&report) + got, sizeof report - got, &n, nullptr) || n == 0)
      break;
    got += n;
  }
  CloseHandle(readEnd);
  WaitForSingleObject(run.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(run.hProcess, &code);
  CloseHandle(run.hProcess);
  if (got == sizeof report && report.Outcome != 0 && report.Reason[0] != '\0') {
    report.Reason[sizeof report.Reason - 1] = '\0';
    Out(label + (dry ? ": would not be converted: " : ": not converted: ") + report.Reason + " (error " +
        std::to_string(report.Outcome) + ")\n");
    return false;
  }
  if (got == sizeof report) {
    Out(OutcomeLine(label, report.Outcome, report.Changes, dry));
    return report.Outcome == 0;
  }
  // What the stopped run left: its temporary file, and a rewrite in place that its
  // journal takes back to the old bytes (undone, never half done).
  RemoveTemporariesOf(folder, run.dwProcessId);
  std::string after;
  StoppedFile state = StoppedFile::Unknown;
  if (!host.empty() && winfolder::PlayBackJournal(host) && haveBefore && FileBytes(host, after))
    state = after == before ? StoppedFile::AsItWas : StoppedFile::Rewritten;
  Out(StoppedLine(label, code, state));
  return false;
}

std::wstring FullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

// The DOS name on drive C: (the file's folder) of the file at the full path, and its
// name on the volume, or the DOS error of listing its folder; empty when it has none.
uint16_t DosNameOf(const std::wstring& folder, const std::wstring& full, std::string& dos,
                   std::wstring& host) {
  dos.clear();
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(full.c_str(), &found);  // the name as the volume has it
  if (h == INVALID_HANDLE_VALUE) return 2;
  FindClose(h);
  std::shared_ptr<const winfolder::Listing> listing;
  if (uint16_t error = winfolder::ListingOf(folder, true, listing)) return error;
  for (const winfolder::ListedEntry& e : listing->Entries)
    if (e.Host == found.cFileName) {
      dos = e.Dos.Chars;
      host = e.Host;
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
  bool all = true;
  // A file named twice (or by two links) is converted once: a second run would change
  // it again and lose initials.
  struct Seen {
    Identity Id;
    std::string Label;
  };
  std::vector<Seen> seen;
  for (const NamedFile& file : files) {
    std::wstring full = FullPath(file.Path);
    DWORD attributes = GetFileAttributesW(full.c_str());
    std::string refusal;
    Identity id;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      refusal = WindowsErrorText(GetLastError());
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      refusal = "a folder, not a roster file";
    } else {
      IdentityOf(full, id, refusal);
    }
    if (!refusal.empty()) {
      Out(file.Label + ": not converted: " + refusal + "\n");
      all = false;
      continue;
    }
    const Seen* same = nullptr;
    for (const Seen& s : seen)
      if (s.Id == id) same = &s;
    if (same != nullptr) {
      Out(file.Label + ": skipped: the same file as " + same->Label + ", converted once only\n");
      continue;
    }
    seen.push_back({id, file.Label});
    size_t separator = full.find_last_of(L"\\/");
    std::wstring folder = separator == std::wstring::npos ? L"." : full.substr(0, separator);
    std::string dos;
    std::wstring host;
    uint16_t error = DosNameOf(folder, full, dos, host);
    if (error != 0 || dos.empty()) {
      Out(OutcomeLine(file.Label, error != 0 ? error : kNoDosName, 0, dry));
      all = false;
      continue;
    }
    if (!ConvertOne(file.Label, file.Path, folder, dos, folder + L"\\" + host, dry)) all = false;
    // The replacement is a new file where it could be made.
    std::string unused;
    if (IdentityOf(full, id, unused)) seen.push_back({id, file.Label});
  }
  return all ? 0 : 1;
}

int ConvertYear(const char (&year)[2], bool dry, const char* folder) {
  char pattern[8];
  RosterPatternOf(year, pattern);
  std::vector<std::string> names;
  machine::SearchRecord record{};
  for (uint16_t error = machine::FindFirst(pattern, RosterSearchAttribute, record); error == 0;
       error = machine::FindNext(record))
    names.push_back(record.Name);
  if (names.empty()) {
    // The folder named: the user may be anywhere else. Control bytes as \xNN.
    std::string where = "in this folder";
    if (folder != nullptr) {
      where = "in '";
      char shown[4];
      for (const char* c = folder; *c != '\0'; ++c)
        where.append(shown, ShowByte(static_cast<uint8_t>(*c), ShowRule::Name, shown));
      where += "'";
    }
    Say(Stream::Error, std::string("nameconv: no file matches ") + pattern + " " + where + "\n");
    return 1;
  }
  bool all = true;
  std::wstring root = winfolder::Root;
  for (const std::string& name : names) {
    std::wstring host;
    bool exists = false;
    winfolder::ListedEntry entry;
    if (winfolder::ResolveFinal(name.c_str(), host, exists, entry) != 0 || !exists) host.clear();
    if (!ConvertOne(name, winfolder::ToWide(name.data(), name.size()), root, name, host, dry)) all = false;
  }
  return all ? 0 : 1;
}

int RunForOneFile(int argc, wchar_t** argv) {
  if (argc != 7) return 2;
  HANDLE reportTo = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::wcstoull(argv[2], nullptr, 10)));
  bool dry = std::wcscmp(argv[3], L"1") == 0;
  std::wstring dosWide = argv[5];
  std::string dos = winfolder::ToUtf8(dosWide);
  currentLabel = winfolder::ToUtf8(argv[6]);
  SetConsoleCtrlHandler(AbandonOnControl, TRUE);
  unsigned stopAt = StopAtStep();
  if (stopAt != 0) winfolder::InjectFailure(stopAt, winfolder::kEndTheRun);
  Report report{3, 0, ""};  // no such folder, unless it can be drive C:
  if (windows::StartFolder(argv[4])) {
    // A real run reports only its outcome line; a dry run shows each change.
    report.Outcome = ConvertRosterAlone(dos.c_str(), dry, dry ? PrintChange : nullptr, report.Changes);
  }
  windows::AbandonPendingReplacements();  // a replacement whose last bytes could not be written
  if (report.Outcome != 0) std::snprintf(report.Reason, sizeof report.Reason, "%s", winfolder::LinkRefusal());
  std::string notes = winfolder::TakeLinkNotes();
  if (!notes.empty()) Say(Stream::Error, notes);
  if (stopAt != 0) winfolder::InjectedFailure();  // the step a test can stop at after the rewrite
  DWORD sent = 0;
  bool reported = WriteFile(reportTo, &report, sizeof report, &sent, nullptr) && sent == sizeof report;
  CloseHandle(reportTo);
  return reported ? 0 : 1;
}

}  // namespace wincli
