/*
 * Turns the results of a batch into finished lines of text and does no printing itself. Most
 * builders take a label, such as Label makes, and put it first; StoppedBatchLine speaks for the
 * whole batch and starts with the program's name instead. A run that ended early is described by a
 * Stop, which StopOfExitCode can derive from an exit code and which How puts into words. The
 * functions share no state.
 */
#include "platform/shared/batch_lines.h"

#include <cstdio>

#include "platform/shared/shown_bytes.h"

namespace batch_lines {
namespace {

// Reads exactly length bytes, so the text needs no NUL. ShowByte returns how many characters it
// put in shown, four at most (\xNN), and only that many are appended.
std::string Quoted(const char* chars, unsigned length) {
  std::string s = "\"";
  char shown[4];
  for (unsigned i = 0; i < length; ++i)
    s.append(shown, ShowByte(static_cast<uint8_t>(chars[i]), ShowRule::Field, shown));
  return s + "\"";
}

// Folds only a to z ('a' 97 - 32 = 'A' 65). Bytes beyond ASCII have to match exactly, whatever the
// locale.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string How(Stop stop) {
  switch (stop.By) {
    case Stop::How::RunTimeError: return "run-time error " + std::to_string(stop.Code);
    case Stop::How::Signal: return "signal " + std::to_string(stop.Code);
    case Stop::How::Break: return "Ctrl-C";
    case Stop::How::Exception: break;
  }
  // Only Stop::How::Exception gets here. Code has 32 bits, so the text is at most 0x, eight digits
  // and the NUL, 11 of the 16 bytes.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(stop.Code));
  return std::string("exception ") + code;
}

}  // namespace

std::string Shown(const std::string& name) {
  std::string s;
  char shown[4];
  // ShowNameStep moves at past what it has shown, which is why the loop has no step of its own.
  for (size_t at = 0; at < name.size();) s.append(shown, ShowNameStep(name.data(), name.size(), at, shown));
  return s;
}

std::string Label(const std::string& dosName, const std::string& hostName) {
  if (hostName.empty() || SameIgnoringCase(dosName, hostName)) return dosName;
  return dosName + " (" + Shown(hostName) + ")";
}

std::string ChangeLine(const std::string& label, const NameChange& change) {
  // Both texts are read with the one Length, so before and after must be equally long.
  return label + ":" + std::to_string(change.Line) + ": " + Quoted(change.Before, change.Length) +
         " -> " + Quoted(change.After, change.Length) + "\n";
}

std::string OutcomeLine(const std::string& label, uint16_t outcome, uint16_t changes, bool dry, bool lineEnds,
                        const std::string& reason) {
  std::string changed = std::to_string(changes) + (changes == 1 ? " name field" : " name fields");
  // This test has to precede the next one, which would also match and hide that the file is still
  // rewritten.
  if (outcome == 0 && dry && changes == 0 && lineEnds)
    return label +
           ": no name field would change, but the file would still be rewritten: a roster line gets the CR LF "
           "it lacks (dry run: nothing written)\n";
  if (outcome == 0 && dry && changes == 0)
    return label + ": no name field would change (dry run: nothing written)\n";
  if (outcome == 0 && dry)
    return label + ": would be converted, " + changed + " changing (dry run: nothing written)\n";
  if (outcome == 0)
    return label + ": converted, " + (changes == 0 ? std::string("no name field") : changed) + " changed\n";
  // A missing DOS name comes first, then the caller's reason; the general text for the outcome is
  // used only when that reason is empty.
  std::string why = outcome == kNoDosName ? "the name has no DOS name on drive C:"
                    : !reason.empty()       ? reason
                                            : std::string(BatchOutcomeText(outcome));
  // kNoDosName is a marker, not an error number, so "(error 65535)" is never shown.
  if (outcome != kNoDosName) why += " (error " + std::to_string(outcome) + ")";
  return label + (dry ? ": would not be converted: " : ": not converted: ") + why + "\n";
}

std::string RefusedLine(const std::string& label, const std::string& why) {
  return label + ": not converted: " + why + "\n";
}

std::string SkippedLine(const std::string& label, const std::string& sameAs) {
  return label + ": skipped: the same file as " + sameAs + ", converted once only\n";
}

Stop StopOfExitCode(uint32_t exitCode) {
  // RunTimeError in program.cpp ends with the low byte of its number, so a report's code fits in
  // 0xFF: 200 is read as run-time error 200, 0xC0000005 as an exception.
  return exitCode <= 0xFF ? Stop{Stop::How::RunTimeError, exitCode} : Stop{Stop::How::Exception, exitCode};
}

std::string StoppedLine(const std::string& label, Stop stop, StoppedFile file) {
  // A file that holds the new text is converted, whatever ended the run after that.
  if (file == StoppedFile::Rewritten)
    return label + ": converted, but the run was stopped by " + How(stop) + " before it could count the changes\n";
  // Rewritten has already returned, so the second text stands for Unknown.
  const char* state = file == StoppedFile::AsItWas ? "the file is as it was"
                                                   : "whether the file was rewritten cannot be told";
  return label + ": not converted: stopped by " + How(stop) + "; " + state + "\n";
}

std::string StoppedBatchLine(Stop stop, size_t left, size_t total) {
  // The total, not the number left, decides the plural: "1 of 3 files", "1 of 1 file".
  return "nameconv: stopped by " + How(stop) + ": " + std::to_string(left) + " of " + std::to_string(total) +
         (total == 1 ? " file" : " files") + " not looked at, left as they were\n";
}

}  // namespace batch_lines
