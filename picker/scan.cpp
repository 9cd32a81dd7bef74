#include "picker/scan.h"

#include "picker/paths.h"
#include "picker/settings.h"
#include "platform/machine.h"
#include "screen/video.h"

namespace {

// The directory search in progress: its record and the outcome of its last step.
machine::SearchRecord Search = {};
uint16_t LastSearchError = 0;
bool DirectoryPass = false;

constexpr uint32_t EntrySize = sizeof(DirEntry);

bool HeapHas(uint32_t bytes) { return machine::HeapMaxAvail() >= bytes; }

DirEntry* ObtainEntry() { return static_cast<DirEntry*>(machine::HeapObtain(EntrySize)); }

bool IsDotName(const char* name) { return name[0] == '.' && name[1] == '\0'; }

bool IsDotDotName(const char* name) {
  return name[0] == '.' && name[1] == '.' && name[2] == '\0';
}

}  // namespace

void FillEntry(DirEntry& entry) {
  PickerState& s = *RunningCall;
  entry.Attributes = Search.Attribute;
  entry.FileTime = (static_cast<uint32_t>(Search.Date) << 16) | Search.Time;
  entry.FileSize = static_cast<int32_t>(Search.Size);

  const char* name = Search.Name;
  unsigned length = 0;
  while (length < 12 && name[length] != '\0') ++length;
  entry.BaseName.Clear();
  entry.Extension.Clear();
  if (IsDotDotName(name)) {
    entry.BaseName = "..";
  } else {
    unsigned dot = 0;
    while (dot < length && name[dot] != '.') ++dot;
    entry.BaseName.Assign(name, dot);
    if (dot < length) entry.Extension.Assign(name + dot + 1, length - dot - 1);
  }
  entry.PrevEntry = nullptr;
  entry.NextEntry = nullptr;
  ++s.EntryCount;
}

void AddEntry() {
  PickerState& s = *RunningCall;
  if (DirectoryPass && Search.Attribute != 0x10) return;
  if (LastSearchError != 0 || IsDotName(Search.Name)) return;
  // Positions on the list are 16-bit signed: a longer list would wrap the count.
  if (s.EntryCount >= MaxEntries) return;
  if (s.EntryCount == 0) {
    DirEntry* head = s.ListHead;
    FillEntry(*head);
    head->PrevEntry = nullptr;
    s.ListTail = head;
    s.ListLast = head;
  } else {
    // Checked only for an entry that is kept: a folder that fits exactly is not short.
    if (!HeapHas(EntrySize)) {
      OutOfMemory = true;
      return;
    }
    DirEntry* entry = ObtainEntry();
    s.ListTail->NextEntry = entry;
    FillEntry(*entry);
    s.ListTail = entry;
    entry->PrevEntry = s.ListLast;
    s.ListLast = entry;
  }
}

void ScanDirectory(const Text<80>& mask, uint8_t attribute) {
  PickerState& s = *RunningCall;
  // A head waiting from an earlier pass needs no room; every further node is checked
  // as it is needed.
  if (s.ListHead == nullptr && !HeapHas(EntrySize)) {
    OutOfMemory = true;
    return;
  }
  PutText(static_cast<uint8_t>(s.WinLeft + 2), static_cast<uint8_t>(s.ListTop + 1),
          ComposeAttribute(static_cast<uint8_t>(Picker.FileFg + 128), Picker.ListBg),
          Text<13>("Reading files"));

  // Cut to what DOS takes, the path would search another pattern or another folder
  // ("94*.DAT" becoming "94*"): such a search is not made, as if it had failed.
  if (s.DirPath.Length + mask.Length > LongestDosPath) return;
  Text<80> path = s.DirPath;
  path.Append(mask);
  char asciiz[LongestDosPath + 1];
  path.ToAsciiz(asciiz, sizeof asciiz);

  DirectoryPass = attribute == 0x10;
  LastSearchError = machine::FindFirst(asciiz, attribute, Search);
  if (LastSearchError != 0) return;

  if (s.ListHead == nullptr) {
    s.ListHead = ObtainEntry();
    s.ListHead->NextEntry = nullptr;
  }
  AddEntry();
  while (!OutOfMemory && LastSearchError == 0) {
    if (s.EntryCount >= MaxEntries) break;  // the rest could not be listed anyway
    LastSearchError = machine::FindNext(Search);
    AddEntry();
  }
}

void FreeEntries(PickerState& state) {
  DirEntry* entry = state.ListHead;
  while (entry != nullptr) {
    DirEntry* next = entry->NextEntry;
    machine::HeapRelease(entry, EntrySize);
    entry = next;
  }
  state.ListHead = nullptr;
  // The next listing starts with the whole heap again: a shortage of this one must not
  // cut it to its first results.
  OutOfMemory = false;
  // Nothing may follow these once their nodes are gone.
  state.ListLast = nullptr;
  state.ListTail = nullptr;
}
