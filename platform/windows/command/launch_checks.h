// What the command checks before it starts, and how it names what went wrong: in the
// host program's words, so that both builds say the same for the same fault.
#pragma once
#include <cstdint>
#include <string>

namespace wincli {

// A Windows error (GetLastError) in a few words ("No such file or directory"), the
// common ones as the host program words them, the rest in the system's own words.
std::string WindowsErrorText(uint32_t error);

// The folder can be drive C:: it is there, it is a folder, and it can be listed. When
// not, why holds the reason.
bool FolderUsable(const std::wstring& folder, std::string& why);

}  // namespace wincli
