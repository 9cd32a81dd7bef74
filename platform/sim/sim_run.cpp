// The sim machine as a whole: reset, running a program, and the program's end.
#include <cstdlib>

#include "platform/machine.h"
#include "platform/sim/sim_state.h"

namespace sim::detail {

State& S() {
  static State state;
  return state;
}

}  // namespace sim::detail

namespace machine {

void RestoreStartupState() {}

void WriteStandardOutput(const char* bytes, uint16_t count) {
  sim::detail::S().standardOutput.append(bytes, count);
}

void EndProgram(uint8_t code) { throw sim::detail::ProgramEnd{code}; }

}  // namespace machine

namespace sim {

void ResetDisk();  // sim_disk.cpp

void Reset() {
  auto& st = detail::S();
  for (auto& [block, size] : st.blocks) std::free(block);
  st.blocks.clear();
  st = detail::State{};
  FillScreen(' ', 0x07);
  ResetDisk();
}

RunResult Run(const std::function<void()>& body) {
  RunResult result;
  detail::S().standardOutput.clear();
  try {
    body();
  } catch (const detail::ProgramEnd& end) {
    result.Ended = true;
    result.ExitCode = end.code;
  }
  result.StandardOutput = detail::S().standardOutput;
  return result;
}

}  // namespace sim
