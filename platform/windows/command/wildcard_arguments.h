// FILE arguments with wildcards, expanded by the program itself as Windows programs do
// (the shell there hands "94*.dat" over as it was typed).
#pragma once
#include <string>
#include <vector>

namespace wincli {

// Whether a name matches a pattern of its last part: '*' any run of characters, '?'
// exactly one, letters in either case; as on Windows, a trailing ".*" also matches a
// name without a dot ("*.*" is every name) and a trailing "." a name without an
// extension ("*." is every name without a dot).
bool WildcardMatches(const std::wstring& pattern, const std::wstring& name);

// The argument itself when its last part has no '*' or '?' (or the folder part has
// one); else the names of the folder that match, each with the folder part as typed,
// in the order of their names (letters in either case alike); "." and "..", hidden
// and system files never. No
// match, or a folder that cannot be listed: the argument itself, so that the file's
// own error is reported for it.
std::vector<std::wstring> ExpandWildcardArgument(const std::wstring& argument);

}  // namespace wincli
