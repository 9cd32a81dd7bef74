#include "app/batch_convert.h"

#include "app/roster.h"
#include "platform/machine.h"
#include "platform/textfile.h"

namespace {

TextFile BatchFile;
constexpr unsigned kFieldLast = CommaLastColumn + 2;  // a comma's swap reaches this far

unsigned PathLength(const char* path) {
  unsigned n = 0;
  while (path[n] != '\0') ++n;
  return n;
}

// Compares each roster line before and after the rule, up to the end of the roster,
// exactly as far as WriteRoster writes.
uint16_t ReportChanges(NameChangeSink sink) {
  uint16_t changes = 0;
  for (unsigned i = 0; i < RosterRows; ++i) {
    const RosterLine& before = RosterTable[i];
    if (IsEndOfRoster(before)) break;
    RosterLine after = before;
    ConvertLine(after);
    unsigned last = 0;
    for (unsigned p = SwapColumn; p <= kFieldLast && p <= before.Length; ++p)
      if (before.At(p) != after.At(p)) last = p;
    if (last == 0) continue;
    ++changes;
    if (sink == nullptr) continue;
    NameChange change{};
    change.Line = static_cast<uint8_t>(i + 1);
    unsigned end = last > CommaLastColumn ? last : CommaLastColumn;
    for (unsigned p = SwapColumn; p <= end; ++p) {
      bool inLine = p <= before.Length;
      change.Before[change.Length] = inLine ? before.At(p) : ' ';
      change.After[change.Length] = inLine ? after.At(p) : ' ';
      ++change.Length;
    }
    sink(change);
  }
  return changes;
}

// Whether the rewrite would give a roster line the CR LF it lacks (one that ends at a
// Ctrl-Z, a lone CR or the file's end): the file read again, split as LoadRoster splits
// it, up to the end of the roster that RosterTable holds.
bool RosterGetsLineEnds(const char* dosPath, unsigned length) {
  BatchFile = TextFile();
  BindTextFile(BatchFile, dosPath, length);
  OpenTextForReading(BatchFile);
  if (TakeIoError() != 0) return false;
  bool added = false;
  char chunk[128];
  for (unsigned i = 0; i < RosterRows && !added && !IsEndOfRoster(RosterTable[i]); ++i) {
    while (ReadLineChars(BatchFile, chunk, sizeof chunk) != 0) {
    }
    added = SkipToNextLine(BatchFile) != 2;
  }
  CloseTextFile(BatchFile);
  TakeIoError();
  return added;
}

}  // namespace

void RosterPatternOf(const char (&year)[2], char (&pattern)[8]) {
  const char tail[] = "*.dat";
  pattern[0] = year[0];
  pattern[1] = year[1];
  for (unsigned i = 0; i < sizeof tail; ++i) pattern[2 + i] = tail[i];
}

uint16_t ConvertRosterAlone(const char* dosPath, bool dry, NameChangeSink sink, RosterChanges& changes) {
  changes = RosterChanges();
  unsigned length = PathLength(dosPath);
  if (length > BatchFile.Name.Capacity) return RosterPathTooLong;
  // What the rewrite's create would refuse, a dry run refuses without trying it.
  machine::SearchRecord found{};
  if (dry && machine::FindFirst(dosPath, RosterSearchAttribute, found) == 0 &&
      (found.Attribute & 0x01) != 0)
    return 5;
  BatchFile = TextFile();
  BindTextFile(BatchFile, dosPath, length);
  OpenTextForReading(BatchFile);
  if (uint16_t error = TakeIoError()) return error;
  bool held = LoadRoster(BatchFile);
  CloseTextFile(BatchFile);
  uint16_t outcome = TakeIoError();
  // Without all of the text beyond the roster in memory the file is not touched.
  if (outcome == 0 && !held) outcome = RosterTooLarge;
  if (outcome == 0) changes.Fields = ReportChanges(sink);
  // Only a dry run with no field to change must tell it apart: the others say converted.
  if (outcome == 0 && dry && changes.Fields == 0) changes.LineEnds = RosterGetsLineEnds(dosPath, length);
  if (outcome == 0 && !dry) {
    BindTextFile(BatchFile, dosPath, length);
    CreateTextForWriting(BatchFile);
    outcome = TakeIoError();
    if (outcome == 0) {
      WriteRoster(BatchFile);
      CloseTextFile(BatchFile);
      outcome = TakeIoError();
    }
  }
  ReleaseRosterText();
  return outcome;
}

const char* BatchOutcomeText(uint16_t outcome) {
  switch (outcome) {
    case 0: return "converted";
    case 2: return "no such file";
    case 3: return "no such folder";
    case 4: return "too many open files";
    case 5: return "read-only or access denied";
    case 32: return "the file is in use by another program";
    case 39: return "the disk is full";
    case RosterTooLarge: return "too large: the text after the roster cannot all be held";
    case DiskWriteShort: return "the disk is full";
    case RosterPathTooLong: return "the DOS path is longer than 79 characters";
    default: break;
  }
  if (outcome >= DeviceErrorBase && outcome < DeviceErrorBase + 32) return "device error";
  return "I/O error";
}
