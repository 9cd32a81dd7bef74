// The user's state folder for the records of rewrites under way:
// $XDG_STATE_HOME/nameconv/pending, or $HOME/.local/state/nameconv/pending. It is used
// only when it is the user's own all the way: the base folder and every folder below
// it belong to the user and are not writable by others, and no link on the way belongs
// to someone else. Records in a folder that others could write would let them steer
// what a start removes or writes back.
#pragma once
#include <cstddef>

namespace folder {

// The pending folder, opened; -1 when there is none or it is not trusted (then why
// says so when it is not null). make: the missing folders below the base are made
// (0700); the base folder itself ($XDG_STATE_HOME, $HOME) is never made.
int OpenStateFolder(bool make, char* why, size_t whySize);

// The same for another folder beside pending/ ("history"), under the same rules.
int OpenStateFolderPart(const char* part, bool make, char* why, size_t whySize);

}  // namespace folder
