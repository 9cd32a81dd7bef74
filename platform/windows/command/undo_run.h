// --undo and --history on Windows: the kept conversions put back and listed, and the
// batch's refusal of a file that holds exactly what a kept conversion wrote.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/command/batch_run.h"
#include "platform/windows/folder/replacement.h"

namespace wincli {

// Puts each file back as it was before its last kept conversion, through the same safe
// replacement as a conversion, when it still holds exactly what that conversion wrote;
// dry: says what it would do. One line per file; 0 all undone, 1 not.
int UndoFiles(const std::vector<NamedFile>& files, bool dry);

// One line per kept conversion (of the files named, or all), newest first.
int ListHistory(const std::vector<NamedFile>& files);

// --again: the batch converts a file converted before once more. Set by main.
extern bool ConvertAgain;

// Whether a file must be read whole for ConvertedBeforeLine: not with ConvertAgain, nor
// when no conversion is kept. The history is read once for the whole batch.
bool ConversionsToCompare();

// Whether a kept conversion wrote a file of this stamp, on whatever volume (the stamp's
// volume not yet known), with this checksum: ConvertedBeforeLine then tells.
bool MayBeConvertedBefore(const winfolder::FileStamp& stamp, const uint8_t (&sum)[32]);

// The batch's line for a file with this stamp and checksum (SHA-256 of its bytes) when
// it holds exactly what a kept conversion wrote; "" when it may be converted.
std::string ConvertedBeforeLine(const std::string& label, const winfolder::FileStamp& stamp,
                                const uint8_t (&sum)[32], bool dry);

}  // namespace wincli
