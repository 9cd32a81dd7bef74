// The sim machine's state, shared by its parts. Tests use sim.h, not this.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/machine.h"
#include "platform/sim/sim.h"

namespace sim::detail {

// Thrown by EndProgram to leave the program; caught by Run.
struct ProgramEnd {
  int code;
};

struct ScriptItem {
  enum Kind { KeyItem, MouseItem, BreakItem } kind;
  uint16_t key = 0;
  int dx = 0, dy = 0;
  uint16_t buttons = 0;
};

struct Node {
  std::string name;  // as given
  uint8_t attribute = 0x20;
  uint16_t date = 0, time = 0;
  uint32_t size = 0;
  std::string content;
  bool listedOnly = false;  // AddListedFile: size without content
  std::vector<std::unique_ptr<Node>> children;  // in search order
  std::unordered_map<std::string, Node*> byName;  // children by upper-case name
  Node* parent = nullptr;
  bool IsFolder() const { return (attribute & 0x10) != 0; }
};

struct Failure {
  uint16_t error = 0;
  int deviceCode = -1;
};

struct OpenFile {
  Node* node = nullptr;     // the file opened; for a created file, the one it replaces
  Node* folder = nullptr;   // folder of a created file
  std::string name;         // name of a created file
  bool writing = false;
  bool created = false;
  std::string pending;      // content written to a created file, not yet in place
  size_t readPos = 0;
  std::string upper;        // the full path, upper case, for injected failures
};

struct Search {
  std::vector<machine::SearchRecord> found;  // taken when the search starts
  size_t next = 0;
};

struct State {
  // video
  Adapter adapter = Adapter::Vga;
  uint8_t mode = 3;
  int modeSets = 0;
  uint8_t fontRowsAnswer = 24;
  // B000:0000 up to B800:FFFF, byte by byte; B800:0000 is byte 8000h.
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x18000, 0);
  uint64_t cellWrites = 0;
  std::vector<uint8_t> cgaStatus;
  size_t cgaIndex = 0;
  bool logOn = false;
  std::vector<std::string> log;
  bool interruptsOff = false;
  uint8_t cursorRow = 0, cursorColumn = 0, cursorStart = 6, cursorEnd = 7;

  // input
  std::deque<ScriptItem> script;
  bool breakFlag = false;
  bool mouseVector = false, mouseResets = true;
  int mouseX = 0, mouseY = 0;
  uint16_t mouseButtons = 0;
  uint16_t presses[2] = {0, 0};
  uint64_t idlePolls = 0;
  uint64_t idlePollLimit = 200000;
  uint64_t pollTicks = 0;

  // clock and sound
  uint64_t now = 0;
  std::vector<int> tones;

  // heap
  uint32_t heapBudget = 1u << 20;
  uint32_t heapInUse = 0;
  std::map<void*, uint32_t> blocks;
  int maxAvailCalls = 0;

  // disk
  std::unique_ptr<Node> root;
  std::string currentDir;  // upper-case path below the root, no leading backslash
  bool failCurrentDir = false;
  struct Drive {
    std::string currentDirectory;
    bool readable = true;
  };
  std::map<char, Drive> drives;
  std::map<std::string, Failure> failOpen, failCreate, failRead, failClose;
  std::map<std::string, uint32_t> shortWrite;  // bytes still accepted
  std::map<int, OpenFile> handles;
  int handleLimit = 15;
  std::map<int, Search> searches;
  int nextSearch = 1;
  int deviceError = -1;

  // program end
  std::string standardOutput;
};

State& S();

}  // namespace sim::detail
