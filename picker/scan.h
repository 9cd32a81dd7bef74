// Reading one directory into the running call's entry list.
#pragma once
#include <cstdint>

#include "picker/dir_entry.h"
#include "picker/state.h"
#include "platform/text.h"

// The list holds at most this many entries: positions on it are 16-bit signed.
constexpr uint16_t MaxEntries = 32767;

// One search pass over DirPath + mask, appending the accepted entries.
void ScanDirectory(const Text<80>& mask, uint8_t attribute);
// Filters the current search result and appends it.
void AddEntry();
// Copies the current search result into entry, clears its links, counts it.
void FillEntry(DirEntry& entry);
// Releases every entry of the list.
void FreeEntries(PickerState& state);
