// Any file content through LoadRoster and WriteRoster on the sim disk. The result must
// be the roster lines converted, each with its characters past the 92nd, and then every
// byte after the roster as it stood, from a Ctrl-Z on too. A file whose rest does not fit the
// heap must stay untouched. No heap block may be left over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/held_text.h"
#include "app/roster.h"
#include "platform/sim/sim.h"
#include "platform/textfile.h"

namespace {

const char kPath[] = "\\94FUZZ.DAT";

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "roster rewrite: %s\n", why);
  std::abort();
}

bool EndOfRoster(const std::string& line) {
  for (size_t i = 0; i < 5 && i < line.size(); ++i)
    if (line[i] != ' ') return false;
  return true;
}

std::string NameRule(const std::string& first92) {
  RosterLine line;
  line.Assign(first92.data(), static_cast<unsigned>(first92.size()));
  ConvertLine(line);
  std::string out(line.Chars, line.Length);
  if (out.size() != first92.size()) Fail("the name rule changed a line's length");
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != first92[i] && (i < 9 || i > 28)) Fail("the name rule changed a column outside 10..29");
  return out;
}

// What the rewrite must give, worked out on the bytes directly.
std::string Expected(const std::string& content) {
  const size_t ctrlZ = content.find('\x1a');
  const std::string text = content.substr(0, ctrlZ);
  const std::string tail = ctrlZ == std::string::npos ? std::string() : content.substr(ctrlZ);
  std::string out;
  size_t pos = 0;
  for (unsigned row = 0; row < RosterRows; ++row) {
    size_t cr = text.find('\r', pos);
    size_t end = cr == std::string::npos ? text.size() : cr;
    std::string line = text.substr(pos, end - pos);
    std::string first = line.substr(0, RosterWidth);
    if (EndOfRoster(first)) break;
    out += NameRule(first) + line.substr(first.size()) + "\r\n";
    if (cr == std::string::npos) {
      pos = text.size();
    } else {
      pos = cr + 1;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    }
  }
  return out + text.substr(pos) + tail;
}

void Bind(TextFile& f) {
  BindTextFile(f, kPath, sizeof kPath - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Reset();
  TakeIoError();
  const std::string content(reinterpret_cast<const char*>(data), size);
  // Odd first bytes get a heap of three blocks, to reach the path of a rest too big.
  if (size > 0 && (data[0] & 1)) sim::SetHeapBudget(3 * sizeof(HeldBlock));
  sim::AddFile(kPath, content);

  TextFile f;
  Bind(f);
  OpenTextForReading(f);
  if (TakeIoError() != 0) Fail("open");
  bool held = false;
  sim::RunResult r = sim::Run([&] { held = LoadRoster(f); });
  if (r.Ended) Fail("the load stopped the program");
  CloseTextFile(f);
  if (TakeIoError() != 0) Fail("close after the load");

  if (held) {
    CreateTextForWriting(f);
    if (TakeIoError() != 0) Fail("create");
    r = sim::Run([&] { WriteRoster(f); });
    if (r.Ended) Fail("the write stopped the program");
    CloseTextFile(f);
    if (TakeIoError() != 0) Fail("close after the write");
    if (sim::FileContent(kPath) != Expected(content)) Fail("the rewritten file differs");
  } else if (sim::HeapBlocksInUse() != 0) {
    Fail("blocks kept after the heap ran short");
  }
  ReleaseRosterText();
  if (sim::HeapBlocksInUse() != 0) Fail("heap blocks left over");
  if (!held && sim::FileContent(kPath) != content) Fail("a file not rewritten was changed");
  return 0;
}
