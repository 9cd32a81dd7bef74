/*
 * Builds finished output lines, each ending in a newline, from texts the caller has prepared. The
 * dry flag only changes the wording; nothing here looks at files. Labels, times and reasons go in
 * as given, while HistoryLine passes its path through Shown first.
 */
#include "platform/shared/history_lines.h"

#include "platform/shared/shown_bytes.h"

namespace history_lines {
namespace {

std::string Fields(uint32_t n) { return std::to_string(n) + (n == 1 ? " name field" : " name fields"); }

// A Windows path ("C:\...") keeps its separators: there a backslash is no name's byte.
std::string Shown(const std::string& name) {
  // C:\LEAGUE qualifies and C:LEAGUE does not: the third character must be the backslash.
  bool drivePath = name.size() > 2 && name[1] == ':' && name[2] == '\\';
  std::string s;
  char shown[4];
  for (size_t at = 0; at < name.size();) {
    if (name[at] == '\\' && drivePath) {
      s += '\\';
      ++at;
    } else {
      // ShowNameStep has to advance at itself, as this branch has no increment; its result is how
      // many characters of shown to append.
      s.append(shown, ShowNameStep(name.data(), name.size(), at, shown));
    }
  }
  return s;
}

}  // namespace

std::string AlreadyConvertedLine(const std::string& label, const std::string& when, bool dry) {
  return label + (dry ? ": would not be converted: " : ": not converted: ") + "already converted on " + when +
         " (--again converts it once more)\n";
}

std::string WithoutUndo(const std::string& line, const std::string& why) {
  std::string s = line;
  // The newline comes off so that the reason joins the same line, and goes back after it; a line
  // without one gains it.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s + "; it cannot be undone: " + why + "\n";
}

std::string UndoneLine(const std::string& label, const std::string& when, uint32_t fields, bool dry) {
  if (dry)
    return label + ": would be put back as it was before the conversion of " + when + ", " + Fields(fields) +
           " (dry run: nothing written)\n";
  return label + ": undone: as it was before the conversion of " + when + ", " + Fields(fields) + " back\n";
}

std::string NotUndoneLine(const std::string& label, const std::string& why, bool dry) {
  return label + (dry ? ": would not be undone: " : ": not undone: ") + why + "\n";
}

std::string HistoryLine(const std::string& when, const std::string& path, uint32_t fields, Standing standing) {
  const char* state = "";
  switch (standing) {
    case Standing::CanBeUndone: state = "can be undone"; break;
    case Standing::AfterTheNewerOnes: state = "can be undone after the newer ones"; break;
    case Standing::ChangedSince: state = "cannot be undone: the file changed since"; break;
    case Standing::FileGone: state = "cannot be undone: the file is gone"; break;
  }
  return when + "  " + Shown(path) + "  " + Fields(fields) + " changed  " + state + "\n";
}

}  // namespace history_lines
