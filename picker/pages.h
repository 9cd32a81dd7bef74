// Entries on the page: lookup, cells, drawing and moving the page.
#pragma once
#include <cstdint>

#include "picker/dir_entry.h"
#include "platform/text.h"

// Entries per page: Columns rows of PageRows.
int32_t PageSize();
// The n-th entry in list order; 0 and 1 give the first. Walks the list.
DirEntry* EntryAt(uint16_t n);
uint8_t EntryRow(uint16_t n);
uint8_t EntryColumn(uint16_t n);
Text<80> EntryFileName(uint16_t n);
void DrawEntry(uint16_t n);
void DrawCurrentEntry(uint16_t n);
void DrawPage();
void FillPage();
void AnchorPageToEnd();
void ScrollRowDown();
void ScrollRowUp();
void ShowFirstPage();
void ShowLastPage();
// DrawEntry(Current), Current := n, DrawCurrentEntry(n).
void MoveHighlight(int16_t n);
