// A dry run writes nothing anywhere: no record, no state folder, no journal played
// back, no leftover removed. What a real start would finish or undo is said instead.
#pragma once

namespace folder {

extern bool WritesNothing;

}  // namespace folder
