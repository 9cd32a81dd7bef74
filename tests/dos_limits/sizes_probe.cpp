// Compiled for the DOS build only: its arrays have the sizes that the heap is spent in
// there, read back from the object by make_budget.
#include "app/held_text.h"
#include "picker/dir_entry.h"

char DosDirEntryBytes[sizeof(DirEntry)];
char DosHeldBlockBytes[sizeof(HeldBlock)];
