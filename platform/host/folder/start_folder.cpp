// Drive C: is the folder the program starts in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host/folder/dry_run.h"
#include "platform/host/folder/file_handles.h"
#include "platform/host/folder/folder_control.h"
#include "platform/host/folder/folder_views.h"
#include "platform/host/folder/pending_rewrites.h"
#include "platform/host/folder/replacement.h"
#include "platform/host/folder/user_notes.h"
#include "platform/host/host.h"

bool folder::WritesNothing = false;

void host::SetDryRun(bool dry) { folder::WritesNothing = dry; }

namespace {

bool exitHookSet = false;

void AbandonAtExit() { host::AbandonPendingReplacements(); }

// Runs after the program's end has given the terminal back.
void TellAtExit() { folder::WriteUserNotes(); }

}  // namespace

void host::StartFolder() {
  folder::CloseAllHandles();
  folder::ForgetViews();
  if (folder::RootFd >= 0) close(folder::RootFd);
  // Held open, so that nothing depends on the host path above it (its length or bytes).
  folder::RootFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  mode_t mask = umask(022);
  umask(mask);
  folder::CreationMask = mask;
  SetHeapBudget(16u << 20);
  if (!exitHookSet) {
    exitHookSet = std::atexit(AbandonAtExit) == 0 && std::atexit(TellAtExit) == 0;
  }
  // Before anything else: what ended runs left half done, wherever it is.
  folder::ForgetPendingFolder();
  folder::ClearRefusal();
  folder::FinishPendingRewrites();
}

void host::AbandonPendingReplacements() { folder::AbandonAllReplacements(); }

int host::OpenFileHandles() { return folder::OpenFileHandles(); }
