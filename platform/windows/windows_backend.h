// What the halves of the Windows backend ask of each other, and of main().
#pragma once
#include <cstdint>

namespace windows {

// Console half: see wincon::StartConsole. 0 when the console is ready, else the exit code.
int StartConsole();

// Console half. Called by the folder half while it reads a large folder: sends the
// frame when the last one is 50 ms old.
void DuringLongWork();

// Console half. Called once as the program ends (after the console is given back,
// before the process exits), whatever the exit code. Null: nothing.
void WhenTheProgramEnds(void (*last)());

// Folder half. A dry run: from now on the folder writes nothing (no journal played back
// or removed) and says what a real run would finish or undo.
void SetDryRun(bool dry);

// Folder half. Makes the folder (a wide path; null: the current folder) drive C:.
// False when it cannot be opened.
bool StartFolder(const wchar_t* folder);

// Removes the temporary files of files created but not yet closed, so that the old
// files stay as they were. Safe to call from the control handler's thread and twice.
void AbandonPendingReplacements();

}  // namespace windows
