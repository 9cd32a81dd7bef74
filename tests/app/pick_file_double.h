// A stand-in for the directory picker: answers PickFile with what a test set, and
// notes what the driver asked and how the machine stood at each call.
#pragma once
#include <cstdint>
#include <string>

namespace pick_double {

struct Setup {
  std::string Path;         // returned by PickFile
  int16_t Result = 1;       // returned result code
  int KeysToRead = 0;       // key codes to read first, as the picker's key loop would
};

struct Seen {
  int StartPickerCalls = 0;
  // What StartPicker found of the earlier start-ups.
  uint8_t ScreenRowsSeen = 0;
  uint16_t VideoSegmentSeen = 0;
  bool MousePresentSeen = false;
  uint8_t ConsoleRowsSeen = 0;
  int PickFileCalls = 0;
  bool PickerStartedFirst = false;
  std::string Request;
  std::string ScreenRows[4];  // rows 1 to 4 as PickFile found them
};

extern Setup Next;
extern Seen Calls;

void Reset();

}  // namespace pick_double
