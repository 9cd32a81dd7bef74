// The real nameconv run as from a script: no terminal at all (a session of its own,
// standard input from /dev/null), standard output and error captured; and scratch folders.
#pragma once
#include <string>
#include <vector>

struct ProgramRun {
  int ExitCode = -1;  // -1 when ended by a signal
  int Signal = 0;     // the signal that ended it
  std::string Out, Err;
};

// Where the program's standard output goes: captured, /dev/full, or a pipe whose reader
// has gone (with SIGPIPE ignored, as a script's `trap '' PIPE` leaves it).
enum class Output { Captured, DevFull, ClosedPipe };

// Runs nameconv with the arguments in folder; environment entries NAME=VALUE are added
// to a plain one (PATH, LANG=C.UTF-8, TERM=xterm-256color), a bare NAME unsets one.
ProgramRun RunCommand(const std::vector<std::string>& arguments, const std::string& folder = ".",
                      const std::vector<std::string>& environment = {});

// The same, with the program started by the wrapper command (its full path first).
ProgramRun RunCommandUnder(const std::vector<std::string>& wrapper,
                           const std::vector<std::string>& arguments, const std::string& folder = ".",
                           const std::vector<std::string>& environment = {},
                           Output output = Output::Captured);

// A fresh folder that removes itself with everything in it.
struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Path;
  std::string Write(const std::string& name, const std::string& bytes) const;  // its path
  std::string Read(const std::string& name) const;
  std::vector<std::string> Names() const;  // every entry, sorted
};

std::string ReadWhole(const std::string& path);

// Roster lines as the game writes them: code, number, the name from column 11, figures.
std::string RosterLine(const std::string& code, const std::string& name,
                       const std::string& rest = "40 .245");
