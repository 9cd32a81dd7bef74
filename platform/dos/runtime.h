// What the DOS backend's pieces tell one another.
#pragma once
#include <cstdint>

namespace dos {

// Start-up: the program's own handlers for Ctrl-Break, Ctrl-C, device errors and
// division by zero, after the vectors they replace were kept.
void InstallHandlers();
// The kept vectors back in the table; harmless when called twice.
void RestoreVectors();
// A key read as Ctrl-C counts as Ctrl-Break.
void NoteBreak();
// Takes Ctrl-C and the key the BIOS leaves after Ctrl-Break out of the head of the
// keyboard buffer: the program ends on them, and DOS would take them for the start of
// the next command.
void DropBreakKeys();

// Bytes that a write put in a file, counted for the replacement they may belong to.
void NoteWritten(uint16_t handle, uint16_t count);
// The rewrite in progress, if any: its temporary file is closed and removed, the old
// file stays as it was.
void AbandonReplacement();
// A replacement that an earlier run left half done in the folder of a DOS path (up to
// its last '\' or ':') is finished or undone.
void SettleReplacement(const char* path);

// The heap between the program's last variable and the stack.
void StartHeap();

}  // namespace dos
