/*
 * Turns a signal into something poll() can see: Wake puts a byte into a non-blocking pipe, which
 * stays readable until TakeWakeups empties it.
 */
#include "platform/host/terminal/wakeup.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace terminal {
namespace {

int pipeEnds[2] = {-1, -1};

bool Configure(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
         fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

bool StartWakeup() {
  if (pipeEnds[0] >= 0) return true;
  int ends[2];
  if (pipe(ends) != 0) return false;
  if (!Configure(ends[0]) || !Configure(ends[1])) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  pipeEnds[1] = ends[1];
  pipeEnds[0] = ends[0];
  return true;
}

int WakeupFd() { return pipeEnds[0]; }

void Wake() {
  int fd = pipeEnds[1];
  if (fd < 0) return;
  // The write may change errno, which the interrupted code may be about to test.
  int savedErrno = errno;
  char byte = 1;
  (void)!write(fd, &byte, 1);  // a full pipe already wakes the wait
  errno = savedErrno;
}

void TakeWakeups() {
  if (pipeEnds[0] < 0) return;
  char bytes[64];
  // A full 64 bytes may leave more behind; a short read or an error ends the loop.
  while (read(pipeEnds[0], bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
  }
}

}  // namespace terminal
