/*
 * Checks made on the launch settings, each giving a yes or no. EnterFolder tries the folder by
 * listing it and then makes it the current one, which is what StartFolder later opens as drive C:.
 * The terminal and locale checks look only at the strings passed in; the locale check prints
 * nothing, while the other two explain a refusal on standard error.
 */
#include "platform/host/launch_checks.h"

#include <dirent.h>
#include <errno.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/shared/shown_bytes.h"

namespace host {
namespace {

bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

// The folder as given, control bytes shown as \xNN (it may be a hostile name from a glob).
bool RefuseFolder(const char* folder, const char* why) {
  std::fputs("nameconv: cannot use '", stderr);
  char shown[4];
  size_t n = std::strlen(folder);
  // The loop has no step of its own: ShowNameStep moves at forward. Its output is written by
  // count, since \xNN fills all four bytes and leaves no room for a terminator.
  for (size_t at = 0; at < n;) std::fwrite(shown, 1, ShowNameStep(folder, n, at, shown), stderr);
  std::fprintf(stderr, "' as drive C: (%s)\n", why);
  return false;
}

}  // namespace

bool EnterFolder(const char* folder) {
  struct stat st;
  if (stat(folder, &st) != 0) return RefuseFolder(folder, std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return RefuseFolder(folder, "not a folder");
  // Listing it is what the picker will do first: try it now, while the answer is clear.
  DIR* dir = opendir(folder);
  if (dir == nullptr) return RefuseFolder(folder, std::strerror(errno));
  errno = 0;
  // readdir returns null both at the end and on failure; only errno, cleared just before, tells
  // them apart.
  bool readable = readdir(dir) != nullptr || errno == 0;
  // Saved because closedir may change errno.
  int readError = errno;
  closedir(dir);
  if (!readable) return RefuseFolder(folder, std::strerror(readError));
  if (chdir(folder) != 0) return RefuseFolder(folder, std::strerror(errno));
  return true;
}

bool TerminalTypeUsable(const char* term) {
  if (!Set(term)) {
    std::fputs(
        "nameconv: TERM is not set, so the terminal's kind is unknown; run it in a terminal "
        "of the xterm family, or convert without the full screen (--convert, --year)\n",
        stderr);
    return false;
  }
  if (std::strcmp(term, "dumb") == 0) {
    std::fputs(
        "nameconv: this terminal (TERM=dumb) cannot show the full-screen converter; run it "
        "in a terminal of the xterm family, or convert without it (--convert, --year)\n",
        stderr);
    return false;
  }
  return true;
}

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  // The first value that is set and not empty decides alone, even if a later one names UTF-8.
  const char* locale = Set(lcAll) ? lcAll : Set(lcCtype) ? lcCtype : Set(lang) ? lang : "C";
  const char* codeset = std::strchr(locale, '.');
  if (codeset == nullptr) return false;
  ++codeset;
  // Leaves out a modifier: de_DE.UTF-8@euro gives a length of 5. Comparing lengths too rejects
  // longer names that merely begin with UTF-8.
  size_t end = std::strcspn(codeset, "@");
  return (end == 5 && strncasecmp(codeset, "UTF-8", 5) == 0) ||
         (end == 4 && strncasecmp(codeset, "utf8", 4) == 0);
}

}  // namespace host
