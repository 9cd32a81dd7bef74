// Without the terminal half (the folder's own tests and tools), nothing is on a screen
// to keep up while a folder is read; the terminal half's definition replaces this one.
#include "platform/host/host.h"

__attribute__((weak)) void host::DuringLongWork() {}
