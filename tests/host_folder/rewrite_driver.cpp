// A small converter for the fault tests: it reads a file and creates it anew through
// machine:: the way the program does, so that it can be killed, or meet a full disk,
// at any system call of the rewrite.
//   rewrite_driver rewrite DOSPATH NEWCONTENT [runtime|problem|leave]
//   rewrite_driver group NEWCONTENT DOSPATH...  (each file anew, made final together)
//   rewrite_driver check DOSPATH       (the next run: lists the folder, reads the file)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/host/folder/replacement.h"
#include "platform/host/host.h"
#include "platform/machine.h"

void machine::WriteStandardOutput(const char* bytes, uint16_t count) { fwrite(bytes, 1, count, stdout); }

namespace {

void OnSignal(int signal) {
  host::AbandonPendingReplacements();
  _exit(128 + signal);
}

std::string ReadWhole(const char* dosPath, uint16_t& error) {
  std::string content;
  uint16_t h;
  error = machine::OpenFile(dosPath, 0, h);
  if (error != 0) return content;
  char buf[512];
  uint16_t done;
  while ((error = machine::ReadFile(h, buf, sizeof buf, done)) == 0 && done > 0) content.append(buf, done);
  if (uint16_t e = machine::CloseFile(h)) error = e;
  return content;
}

bool ReadHostFile(const char* path, std::string& content) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  fclose(f);
  return true;
}

// CreateFile, the content in the text file's 128-byte pieces, CloseFile: the first error.
uint16_t WriteAnew(const char* dosPath, const std::string& fresh) {
  uint16_t h;
  if (uint16_t error = machine::CreateFile(dosPath, 0, h)) return error;
  uint16_t error = 0;
  for (size_t at = 0; at < fresh.size() && error == 0; at += 128) {
    uint16_t n = static_cast<uint16_t>(fresh.size() - at < 128 ? fresh.size() - at : 128);
    uint16_t done;
    error = machine::WriteFile(h, fresh.data() + at, n, done);
    if (error == 0 && done != n) error = 39;
  }
  uint16_t closed = machine::CloseFile(h);
  return error != 0 ? error : closed;
}

// Says each file's outcome as it is final: "<path> converted" or "<path> problem N".
int Group(const char* newContentFile, char** paths, int count) {
  std::string fresh;
  if (!ReadHostFile(newContentFile, fresh)) return 2;
  std::map<uint32_t, std::string> queued;
  auto say = [](const std::string& path, uint16_t error) {
    if (error == 0) printf("%s converted\n", path.c_str());
    else printf("%s problem %u\n", path.c_str(), error);
  };
  folder::BeginReplacementGroup([&](uint32_t id, uint16_t outcome, rewrite::RefusalCause) { say(queued[id], outcome); });
  access("/nameconv-rewrite-begins", F_OK);
  for (int i = 0; i < count; ++i) {
    uint16_t error;
    ReadWhole(paths[i], error);
    if (error == 0) error = WriteAnew(paths[i], fresh);
    uint32_t id = folder::TakeQueuedReplacement();
    if (error == 0 && id != 0) queued[id] = paths[i];
    else say(paths[i], error);
  }
  folder::EndReplacementGroup();
  return 0;
}

int Rewrite(const char* dosPath, const char* newContentFile, const std::string& onShort) {
  std::string fresh;
  if (!ReadHostFile(newContentFile, fresh)) return 2;
  access("/nameconv-rewrite-begins", F_OK);  // a mark in the system call trace
  uint16_t error;
  ReadWhole(dosPath, error);
  if (error != 0) {
    printf("problem %u\n", error);
    return 0;
  }
  uint16_t h;
  if ((error = machine::CreateFile(dosPath, 0, h)) != 0) {
    printf("problem %u\n", error);
    return 0;
  }
  for (size_t at = 0; at < fresh.size(); at += 128) {  // the text file's buffer size
    uint16_t n = static_cast<uint16_t>(fresh.size() - at < 128 ? fresh.size() - at : 128);
    uint16_t done;
    error = machine::WriteFile(h, fresh.data() + at, n, done);
    if (error == 0 && done == n) continue;
    if (onShort == "runtime") {  // the run-time error report's way out
      printf("Runtime error 101 at 0000:0000.\n");
      fflush(stdout);
      host::AbandonPendingReplacements();
      _exit(101);
    }
    if (onShort == "leave") exit(0);  // the handle stays open to the end
    printf("problem %u\n", machine::CloseFile(h));
    return 0;
  }
  error = machine::CloseFile(h);
  if (error != 0) printf("problem %u\n", error);
  else printf("converted\n");
  return 0;
}

int Check(const char* dosPath) {
  machine::SearchRecord r{};
  for (uint16_t e = machine::FindFirst("C:\\*.*", 0x37, r); e == 0; e = machine::FindNext(r)) {
  }
  uint16_t error;
  std::string content = ReadWhole(dosPath, error);
  printf("%u %zu\n", error, content.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) signal(s, OnSignal);
  host::StartFolder();
  std::string mode = argv[1];
  if (mode == "rewrite" && argc >= 4) return Rewrite(argv[2], argv[3], argc >= 5 ? argv[4] : "problem");
  if (mode == "check") return Check(argv[2]);
  if (mode == "group" && argc >= 4) return Group(argv[2], argv + 3, argc - 3);
  return 2;
}
