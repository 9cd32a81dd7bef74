/*
 * Gathers messages in a fixed buffer while the screen is in use and writes them to standard error
 * in one go at the end. Refusals build their line with DescribePath and pass it to NoteForUser,
 * which also drops repeats. The reason a file was not converted waits in a separate buffer and
 * joins the notes only through TellWhyNotConverted, so that call must come before WriteUserNotes.
 */
#include "platform/host/folder/user_notes.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/host/folder/file_io.h"
#include "platform/host/folder/folder_views.h"
#include "platform/host/host.h"

namespace folder {

namespace {

constexpr unsigned kRoom = 4096;
char notes[kRoom];
unsigned used = 0;
char whyNotConverted[800];

rewrite::RefusalCause lastRefusal = rewrite::RefusalCause::kNone;

}  // namespace

rewrite::RefusalCause LastRefusal() { return lastRefusal; }
void SetRefusal(rewrite::RefusalCause cause) { lastRefusal = cause; }
void ClearRefusal() { lastRefusal = rewrite::RefusalCause::kNone; }

uint16_t RefuseRewrite(int folderFd, const char* name, rewrite::RefusalCause cause, const char* why) {
  lastRefusal = cause;
  if (why == nullptr) why = rewrite::RefusalWords(cause);
  if (why == nullptr) why = "";
  char file[400], note[800];
  DescribePath(folderFd, name, file, sizeof file);
  std::snprintf(note, sizeof note, "nameconv: %s was not rewritten: %s", file, why);
  NoteForUser(note);
  return 5;  // access denied
}

void NoteWhyNotConverted(int folderFd, const char* name, const char* why) {
  char file[400];
  DescribePath(folderFd, name, file, sizeof file);
  std::snprintf(whyNotConverted, sizeof whyNotConverted, "nameconv: %s: not converted: %s", file, why);
}

void NoteForUser(const char* line) {
  size_t n = std::strlen(line);
  // The extra byte is the line end: a line of 4095 bytes just fits an empty buffer. A line that
  // does not fit is dropped whole, never cut.
  if (used + n + 1 > kRoom) return;
  for (unsigned at = 0; at < used;) {  // each said once
    // Finds a line end each time, because every stored line was given one and used counts it.
    const char* end = static_cast<const char*>(std::memchr(notes + at, '\n', used - at));
    unsigned length = static_cast<unsigned>(end - (notes + at));
    if (length == n && std::memcmp(notes + at, line, n) == 0) return;
    at += length + 1;
  }
  std::memcpy(notes + used, line, n);
  used += static_cast<unsigned>(n);
  notes[used++] = '\n';
}

void WriteUserNotes() {
  for (unsigned at = 0; at < used;) {
    ssize_t w = write(STDERR_FILENO, notes + at, used - at);
    // An error gives up the rest; a short write goes on from where it stopped.
    if (w <= 0) break;
    at += static_cast<unsigned>(w);
  }
  used = 0;
}

void DescribePath(int folderFd, const char* name, char* out, unsigned size) {
  char folder[4096], root[4096];
  if (!FolderPath(folderFd, folder, sizeof folder)) {
    std::snprintf(out, size, "%s", name);
    return;
  }
  const char* shown = folder;
  if (RootFd >= 0 && FolderPath(RootFd, root, sizeof root)) {
    size_t n = std::strlen(root);
    if (std::strcmp(folder, root) == 0) {
      std::snprintf(out, size, "%s", name);
      return;
    }
    // The slash test keeps a sibling out: with root /home/u/docs, /home/u/docs/a is shown as a,
    // but /home/u/docs2 stays absolute.
    if (std::strncmp(folder, root, n) == 0 && folder[n] == '/') shown = folder + n + 1;
  }
  // A path too long for the note is cut short; the note still says what happened.
  if (std::snprintf(out, size, "%s/%s", shown, name) < 0) std::snprintf(out, size, "%s", name);
}

}  // namespace folder

void host::TellWhyNotConverted() {
  if (folder::whyNotConverted[0] == '\0') return;
  folder::NoteForUser(folder::whyNotConverted);
  // Emptied so that a second call adds nothing.
  folder::whyNotConverted[0] = '\0';
}
