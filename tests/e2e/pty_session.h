// A program run in a pseudo-terminal whose output feeds a VtermScreen: the test types
// keys and mouse reports as a terminal would send them and reads the screen back.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/vterm_screen.h"

class PtySession {
 public:
  PtySession(int rows, int columns);
  ~PtySession();  // kills a program still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  struct Options {
    std::string Folder = ".";              // the program's current folder
    std::vector<std::string> Environment;  // NAME=VALUE added to a plain one
    std::string StandardOutput;            // a file for standard output, or the terminal
    bool ControllingTerminal = true;       // false: the program has no terminal at all
    bool JobControl = false;  // run under a stand-in shell, in a process group of its own
    bool Background = false;  // with JobControl: started as "nameconv &", the shell in front
    std::vector<int> Ignored;  // signals the program starts with ignored (as under nohup)
  };
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const Options& options);

  // Typing: bytes as the terminal sends them.
  void Type(const std::string& bytes);
  // SGR mouse reports at 1-based cells.
  void MouseMove(int column, int row);
  void MousePress(int button, int column, int row);  // 0 left, 1 middle, 2 right
  void MouseRelease(int button, int column, int row);
  void MouseWheel(bool down, int column, int row);

  // Reads the program's output for about ms milliseconds.
  void Pump(int ms);
  // Waits up to ms for output and returns as soon as some has been read (for timing).
  void PumpUntilOutput(int ms);
  // Pumps until the condition holds; false on timeout.
  bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
  // Some row shows the text (UTF-8) from the given column (0: anywhere in the row).
  bool WaitForText(int row, const std::string& text, int column = 0, int timeoutMs = 5000);
  // Pumps until the program has ended; false on timeout.
  bool WaitForExit(int timeoutMs = 5000);

  // Typed the moment the terminal has taken `marker` from the program, before anything
  // after it: reports that were already on their way when the program switched them off.
  void TypeOnOutput(const std::string& marker, const std::string& bytes) {
    marker_ = marker;
    onMarker_ = bytes;
  }

  void Resize(int rows, int columns);
  void Signal(int sig);
  // With JobControl: the stand-in shell puts itself, or the program, in the foreground.
  void ShellTakesTerminal();
  void ProgramTakesTerminal();
  // The terminal's settings set as a shell sets them back after a job stopped.
  void SetSettings(const termios& settings);

  VtermScreen& Screen() { return screen_; }
  const VtermScreen& Screen() const { return screen_; }
  pid_t Pid() const { return program_; }
  bool Exited() const { return exited_; }
  int ExitCode() const { return exitCode_; }      // -1 when ended by a signal
  int ExitSignal() const { return exitSignal_; }  // 0 when it exited
  size_t BytesReceived() const { return received_; }
  // Every byte the program wrote to the terminal, in order.
  const std::string& Received() const { return bytes_; }
  // Settings of the terminal before the program started and now.
  const termios& SettingsBefore() const { return before_; }
  termios SettingsNow() const;
  // Bytes typed at the terminal that nobody has read (they would reach the shell).
  size_t InputLeft() const;
  // What the shell reads of it: the bytes typed and not read by the program, taken away.
  std::string ShellReadsInput();
  // `stty -g` of the terminal now: its settings as a shell saves them; and before the
  // program started.
  std::string SttySaved() const;
  const std::string& SttyBefore() const { return sttyBefore_; }

 private:
  void Reap(bool block);

  VtermScreen screen_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;      // the child we wait for
  pid_t program_ = -1;  // the program itself (the child, or the stand-in shell's child)
  bool exited_ = false;
  int exitCode_ = -1, exitSignal_ = 0;
  size_t received_ = 0;
  std::string bytes_;
  std::string sttyBefore_;
  termios before_ = {};
  std::string marker_, onMarker_;
};

// Whether two terminal settings are the same in everything a program could change.
bool SameSettings(const termios& a, const termios& b);
