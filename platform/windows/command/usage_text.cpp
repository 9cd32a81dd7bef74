/*
 * Builds the Windows help by editing a copy of the shared usage text, so wording outside the
 * table's passages carries over unchanged. Each table entry is one search and replace, applied in
 * table order to the result of the entries before it.
 */
#include "platform/windows/command/usage_text.h"

#include "platform/shared/command_line.h"

namespace wincli {

// There is no TERM and no man on Windows; a break also comes as Ctrl-Break there; its
// lines' write errors are not told apart.
const UsageDifference kUsageDifferences[] = {
    {"Without options the full-screen converter runs in this terminal, with FOLDER\n",
     "Without options the full-screen converter runs in this console, with FOLDER\n"},
    {"  1    a file of a batch was not converted, or no terminal that nameconv can\n"
     "       drive (TERM unset or dumb, too small, none at all)\n"
     "       or standard output could not be written\n",
     "  1    a file of a batch was not converted, or no console that nameconv can\n"
     "       use (none at all, or smaller than 80 columns by 10 rows)\n"},
    {"  130  a batch stopped by Ctrl-C\n", "  130  a batch stopped by Ctrl-C or Ctrl-Break\n"},
    {"  255  the full-screen converter stopped by Ctrl-C\n",
     "  255  the full-screen converter stopped by Ctrl-C or Ctrl-Break\n"},
    {"($XDG_STATE_HOME/nameconv/history: the newest 100, at most 64 MiB), so that\n",
     "(%LOCALAPPDATA%\\nameconv\\history: the newest 100, at most 64 MiB), so that\n"},
    {"The manual: man nameconv (in the source tree: man ./nameconv.1).\n",
     "The manual: nameconv.1 in the source tree (man ./nameconv.1 where man is).\n"},
};
// Counted here, where the array's size is known: the header declares it without one, so sizeof
// would not compile there.
const size_t kUsageDifferenceCount = sizeof kUsageDifferences / sizeof kUsageDifferences[0];

std::string WindowsUsageText() {
  std::string text = cli::UsageText();
  for (const UsageDifference& d : kUsageDifferences) {
    // Host must match byte for byte, line breaks included, and its first occurrence alone is
    // replaced; without a match the host's wording stays and no error is reported.
    size_t at = text.find(d.Host);
    if (at != std::string::npos) text.replace(at, std::string(d.Host).size(), d.Windows);
  }
  return text;
}

}  // namespace wincli
