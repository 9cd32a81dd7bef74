// The lines that the history of conversions adds to the batch mode, and those of
// --undo and --history, word for word the same from every build that has them.
#pragma once
#include <cstdint>
#include <string>

namespace history_lines {

// A file whose bytes are exactly what a recorded conversion wrote.
std::string AlreadyConvertedLine(const std::string& label, const std::string& when, bool dry);

// A batch's "converted" line (ending in '\n') with why the conversion cannot be undone.
std::string WithoutUndo(const std::string& line, const std::string& why);

std::string UndoneLine(const std::string& label, const std::string& when, uint32_t fields, bool dry);
std::string NotUndoneLine(const std::string& label, const std::string& why, bool dry);

// How a kept conversion stands now.
enum class Standing { CanBeUndone, AfterTheNewerOnes, ChangedSince, FileGone };

// "2026-12-21 14:02  /srv/league/94EAST.DAT  2 name fields  can be undone\n"
std::string HistoryLine(const std::string& when, const std::string& path, uint32_t fields, Standing standing);

}  // namespace history_lines
