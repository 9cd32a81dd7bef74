/*
 * Builds a child's argument list and environment from scratch, forks, redirects its standard
 * streams, executes the binary and turns its wait status and captured files into a ProgramRun.
 * RunCommand is the plain entry and passes an empty wrapper to RunCommandUnder, which does the
 * work. Captured output goes through files in a ScratchFolder that lives as long as the call, so
 * both are read back before it returns. Tests use the same ScratchFolder type to lay out input
 * files and look at the results.
 */
#include "tests/cli/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ProgramRun RunCommand(const std::vector<std::string>& arguments, const std::string& folder,
                      const std::vector<std::string>& environment) {
  return RunCommandUnder({}, arguments, folder, environment);
}

ProgramRun RunCommandUnder(const std::vector<std::string>& wrapper,
                           const std::vector<std::string>& arguments, const std::string& folder,
                           const std::vector<std::string>& environment, Output output) {
  ScratchFolder capture;
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "TERM=xterm-256color",
                                  "HOME=/tmp"};
  // NAMECONV_WINEPREFIX: a program under wine runs in the test process's wine prefix,
  // not in one that tools/wine-run would place by this HOME (that may be another user's).
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "NAMECONV_WINEPREFIX"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  // A sanitizer's leak check cannot run under ptrace (a wrapper such as strace); the rest can.
  if (!wrapper.empty()) {
    auto asan = std::find_if(env.begin(), env.end(), [](const std::string& e) { return e.rfind("ASAN_OPTIONS=", 0) == 0; });
    if (asan == env.end()) {
      // Options are separated by colons and a later one wins, so the appended setting overrides an
      // earlier detect_leaks=1.
      env.push_back("ASAN_OPTIONS=detect_leaks=0");
    } else {
      *asan += ":detect_leaks=0";
    }
  }
  // Runs that do not choose where the user's state lives keep it in a folder of this test
  // process's own, so that one test's history of conversions is no other's.
  bool statePlaced = std::any_of(environment.begin(), environment.end(), [](const std::string& e) {
    return e.rfind("HOME", 0) == 0 || e.rfind("XDG_STATE_HOME", 0) == 0;
  });
  if (!statePlaced) {
    // Static, so runs in one test process share it until the process exits.
    static ScratchFolder ownState;
    env.push_back("XDG_STATE_HOME=" + ownState.Path);
  }
  // A caller's entry replaces the default of that name: "TERM=" leaves TERM set but empty, a bare
  // "TERM" just erases it. Matching on name plus "=" keeps LANG from also removing LANGUAGE.
  for (const std::string& e : environment) {
    std::string name = e.substr(0, e.find('='));
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string& x) { return x.rfind(name + "=", 0) == 0; }),
              env.end());
    if (e.find('=') != std::string::npos) env.push_back(e);
  }
  // These point into the strings of wrapper, program, arguments and env, so none of those may
  // change before execve. A wrapper {"/bin/sh", "-c", script, "sh"} sees the binary as $1 and the
  // arguments from $2 on.
  std::vector<char*> argv, envp;
  std::string program = NAMECONV_BINARY;
  for (const std::string& w : wrapper) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(program.data());
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string out = capture.Path + "/out", err = capture.Path + "/err";

  ProgramRun run;
  int gone[2] = {-1, -1};
  // The read end is closed before the fork, so neither process holds a reader and a write fails
  // with EPIPE.
  if (output == Output::ClosedPipe && pipe(gone) == 0) close(gone[0]);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: /dev/tty cannot be opened
    int null = open("/dev/null", O_RDONLY);
    int o = output == Output::DevFull      ? open("/dev/full", O_WRONLY)
            : output == Output::ClosedPipe ? gone[1]
                                           : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // An ignored signal stays ignored across execve.
    if (output == Output::ClosedPipe) signal(SIGPIPE, SIG_IGN);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    // _exit skips static destructors; exit would let the child delete ownState's folder while the
    // parent still uses it.
    if (chdir(folder.c_str()) != 0) _exit(126);
    // No PATH search is made, and a relative program path would be resolved in folder, after the
    // chdir.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (gone[1] >= 0) close(gone[1]);
  int status = 0;
  // Waiting before reading cannot deadlock, since files, unlike a pipe, do not block a writer
  // until someone reads.
  waitpid(pid, &status, 0);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // Empty for DevFull and ClosedPipe, where this file is never created.
  run.Out = ReadWhole(out);
  run.Err = ReadWhole(err);
  return run;
}

ScratchFolder::ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nameconv-cli.XXXXXX";
  // mkdtemp fills in the X's in place; on failure Path stays empty and the destructor does
  // nothing.
  if (mkdtemp(pattern.data()) != nullptr) Path = pattern;
}

ScratchFolder::~ScratchFolder() {
  if (Path.empty()) return;
  std::error_code ec;
  // Read-only files and folders are given back their write bits, so they can go.
  for (auto it = fs::recursive_directory_iterator(Path, ec); !ec && it != fs::end(it);
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(Path, ec);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  std::string path = Path + "/" + name;
  fs::create_directories(fs::path(path).parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string ScratchFolder::Read(const std::string& name) const {
  return ReadWhole(Path + "/" + name);
}

std::vector<std::string> ScratchFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(Path))
    names.push_back(fs::relative(e.path(), Path).string());
  // Directory iteration has no fixed order; sorting lets callers compare lists directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::string RosterLine(const std::string& code, const std::string& name, const std::string& rest) {
  char line[128];
  // Widths 10 and 18 put the name at column 11 and the rest at column 29. They are minimums, so a
  // longer code or name shifts what follows.
  std::snprintf(line, sizeof line, "%-10s%-18s%s\r\n", code.c_str(), name.c_str(), rest.c_str());
  return line;
}
