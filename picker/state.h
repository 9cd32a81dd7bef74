// The working record of one PickFile call.
#pragma once
#include <cstdint>

#include "picker/dir_entry.h"
#include "platform/text.h"

struct CursorState {
  uint8_t Column;
  uint8_t Row;
  uint8_t StartLine;
  uint8_t EndLine;
};

struct PickerState {
  Text<80> Request;
  uint8_t WinLeft;
  uint8_t WinRight;
  uint8_t WinTop;
  uint8_t ListTop;    // the row above the first list row (the separator with a band)
  uint8_t WinBottom;
  uint8_t PageRows;
  Text<80> StartDir;
  uint8_t Columns;
  int16_t FirstShown;
  int16_t LastShown;
  int16_t Current;
  bool FullForm;
  Text<80> DirPath;   // ends in '\', or empty for the current directory
  Text<80> FileMask;
  DirEntry* ListHead;
  DirEntry* ListLast;
  Text<80> ResultPath;
  uint16_t EntryCount;
  DirEntry* ListTail;
  uint16_t* SaveBuffer;
  CursorState SavedCursor;
  bool ForwardOrder;
  int16_t Result;     // the call's result code
};

// The state of the PickFile call in progress; every picker operation works on it.
extern PickerState* RunningCall;

// A state with every field empty, zero or none.
void ClearPickerState(PickerState& state);
