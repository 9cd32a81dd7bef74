/*
 * Builds the batch mode's text lines, one function for each kind of event: a changed name, a
 * file's outcome, a run that stopped early. The functions only return strings that end in a
 * newline; printing is left to the caller.
 */
#include "platform/windows/command/batch_lines.h"

#include <cstdio>

#include "platform/shared/shown_bytes.h"

namespace wincli {
namespace {

std::string Quoted(const char* chars, unsigned length) {
  std::string s = "\"";
  // Room for the longest form, \xNN, without a terminator, since append is given the length.
  char shown[4];
  for (unsigned i = 0; i < length; ++i)
    s.append(shown, ShowByte(static_cast<uint8_t>(chars[i]), ShowRule::Field, shown));
  return s + "\"";
}

}  // namespace

std::string ChangeLine(const std::string& label, const NameChange& change) {
  return label + ":" + std::to_string(change.Line) + ": " + Quoted(change.Before, change.Length) +
         " -> " + Quoted(change.After, change.Length) + "\n";
}

std::string OutcomeLine(const std::string& label, uint16_t outcome, uint16_t changes, bool dry) {
  std::string changed = std::to_string(changes) + (changes == 1 ? " name field" : " name fields");
  if (outcome == 0 && dry && changes == 0)
    return label + ": no name field would change (dry run: nothing written)\n";
  if (outcome == 0 && dry)
    return label + ": would be converted, " + changed + " changing (dry run: nothing written)\n";
  if (outcome == 0)
    return label + ": converted, " + (changes == 0 ? std::string("no name field") : changed) + " changed\n";
  // kNoDosName is a marker and not an error number, so it gets its own words and no number in
  // brackets.
  std::string why = outcome == kNoDosName ? "the name has no DOS name on drive C:" : BatchOutcomeText(outcome);
  if (outcome != kNoDosName) why += " (error " + std::to_string(outcome) + ")";
  return label + (dry ? ": would not be converted: " : ": not converted: ") + why + "\n";
}

std::string StoppedLine(const std::string& label, uint32_t exitCode, StoppedFile file) {
  std::string how;
  // Values up to 255 are read as run-time error numbers, larger ones as exception codes: 200 gives
  // "run-time error 200", 0xC0000005 gives "exception 0xC0000005".
  if (exitCode <= 0xFF) {
    how = "stopped by run-time error " + std::to_string(exitCode);
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(exitCode));
    how = std::string("stopped by exception ") + code;
  }
  const char* state = file == StoppedFile::AsItWas     ? "the file is as it was"
                      : file == StoppedFile::Rewritten ? "the file had been rewritten before the stop"
                                                       : "whether the file was rewritten cannot be told";
  return label + ": not converted: " + how + "; " + state + "\n";
}

}  // namespace wincli
