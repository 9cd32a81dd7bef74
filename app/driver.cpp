#include "app/driver.h"

#include "app/field.h"
#include "app/roster.h"
#include "picker/pick_file.h"
#include "platform/console.h"
#include "platform/program.h"
#include "platform/textfile.h"
#include "screen/keys.h"
#include "screen/video.h"

namespace {

constexpr int16_t kYearField = 2;
constexpr char kEnter = 13;

Text<2> YearText;
Text<80> RosterPattern;
Text<255> RosterPath;
int16_t PickResult = 0;
TextFile RosterFile;
Text<160> Outcome;

void WriteLine(const char* s) {
  WriteText(s);
  WriteLineEnd();
}

template <unsigned N>
void WriteLine(const Text<N>& t) {
  WriteText(t);
  WriteLineEnd();
}

// Loads and rewrites the chosen file; leaves RosterFile open when the rewrite began.
void ConvertRosterFile() {
  // Cut to what a file name holds, the path would name another file.
  if (RosterPath.Length > RosterFile.Name.Capacity) return;
  BindTextFile(RosterFile, RosterPath);
  OpenTextForReading(RosterFile);
  if (TakeIoError() != 0) return;
  bool held = LoadRoster(RosterFile);
  CloseTextFile(RosterFile);
  CheckIoError();
  // Without all of the text beyond the roster in memory the file is not touched.
  if (held) {
    BindTextFile(RosterFile, RosterPath);
    CreateTextForWriting(RosterFile);
    if (TakeIoError() == 0) WriteRoster(RosterFile);
  }
  ReleaseRosterText();
}

void WaitForEnter() {
  for (;;) {
    char key = ReadConsoleKey();
    if (key == 0) {
      ReadConsoleKey();  // the extended code belongs to the same key
    } else if (key == kEnter) {
      return;
    }
  }
}

}  // namespace

const Text<160>& OutcomeLine() { return Outcome; }

void RunProgram() {
  Outcome = Text<160>();
  RosterFile = TextFile();  // closed and unbound, also when a run is started again
  StartConsole();
  StartVideo();
  StartKeys();
  StartPicker();

  ClearScreen();
  WriteLine("Valdorik");
  WriteLine("Player Name Converter for Newer .DAT Files");
  WriteLine("Type the two digit year for the files to be converted");

  YearText = ReadField(kYearField);
  RosterPattern = YearText;
  RosterPattern.Append("*.dat");
  RosterPath = PickFile(RosterPattern, PickResult);

  if (PickResult == 0) ConvertRosterFile();
  CloseTextFile(RosterFile);
  uint16_t outcome = TakeIoError();

  if (outcome == 0) {
    Outcome = "msg: File - ";
    Outcome.Append(RosterPath.Chars, RosterPath.Length);
    Outcome.Append(" - has been converted");
  } else {
    Outcome = "msg: File Problem - File has NOT been converted";
  }
  WriteLine(Outcome);
  WriteLineEnd();
  WriteText("Press <ENTER> to Exit program");
  WaitForEnter();
  ClearScreen();
  Halt(0);
}
