// The picker's window: frame, shadow, band, path line, and loading a directory into it.
#pragma once

void DrawPickerWindow();
void DrawHeader();
// Window, scan passes, path line, then the first page or the "No files ... " note.
void LoadDirectory();
