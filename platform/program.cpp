#include "platform/program.h"

#include "platform/console.h"
#include "platform/machine.h"

namespace {

bool breaking = false;  // "^C" itself goes through the console, which may notice a break

char HexDigit(uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return kDigits[value & 0xF];
}

void PutHex(char* at, uint16_t value) {
  for (int i = 3; i >= 0; --i) {
    at[i] = HexDigit(value);
    value = static_cast<uint16_t>(value >> 4);
  }
}

// Segment and offset from a code address: the low word is the offset, every higher word
// folds into the segment (a 16-bit near address gives segment 0000).
void SplitPlace(const void* place, uint16_t& segment, uint16_t& offset) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&place);
  offset = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  segment = 0;
  for (unsigned i = 2; i + 1 < sizeof place; i += 2)
    segment = static_cast<uint16_t>(segment ^ (bytes[i] | (bytes[i + 1] << 8)));
}

}  // namespace

void Halt(uint8_t code) {
  machine::RestoreStartupState();
  machine::EndProgram(code);
}

void BreakProgram() {
  if (!breaking) {
    breaking = true;
    WriteText("^C");
    WriteLineEnd();
    breaking = false;
  }
  Halt(255);
}

void RunTimeError(uint16_t number, const void* place) {
  machine::RestoreStartupState();
  char report[] = "Runtime error 000 at 0000:0000.\r\n";
  // Three decimal digits, counted down (no division in the runtime).
  uint16_t rest = number;
  while (rest >= 1000) rest = static_cast<uint16_t>(rest - 1000);
  char hundreds = '0', tens = '0';
  while (rest >= 100) {
    rest = static_cast<uint16_t>(rest - 100);
    ++hundreds;
  }
  while (rest >= 10) {
    rest = static_cast<uint16_t>(rest - 10);
    ++tens;
  }
  report[14] = hundreds;
  report[15] = tens;
  report[16] = static_cast<char>('0' + rest);
  uint16_t segment, offset;
  SplitPlace(place, segment, offset);
  PutHex(report + 21, segment);
  PutHex(report + 26, offset);
  machine::WriteStandardOutput(report, sizeof report - 1);
  Halt(static_cast<uint8_t>(number));
}
