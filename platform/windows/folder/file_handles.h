// What start-up and tests of the Windows folder may do with the DOS file handles.
#pragma once
#include <cstdint>
#include <string>

#include "platform/windows/folder/replacement.h"

namespace winfolder {

// Closes every handle; created files not closed yet are abandoned.
void CloseAllHandles();

// Handles 5 and up that are open.
int OpenFileHandles();

// What the rewrite being finished (the close of its created file, under way) read and
// wrote, so that its history entry need not read both files again: the bytes read from
// the file before, when they were all of it, with its stamp when it was opened (volume
// 0), and the bytes written, with the index of the temporary file. False when either is
// not known whole.
struct RewriteBytes {
  const std::string* Before = nullptr;
  FileStamp Read;
  const std::string* After = nullptr;
  uint64_t TemporaryIndex = 0;
};
bool BytesOfRewriteBeingFinished(RewriteBytes& bytes);

}  // namespace winfolder
