// The user's state folder on Windows, %LOCALAPPDATA%\nameconv: used only when it is the
// user's own and no one else may write there (its owner is the user, and its DACL
// grants write to no one but the user, SYSTEM and Administrators), and not a link.
// Made, with such a DACL, only when a conversion needs it.
#pragma once
#include <string>

namespace winfolder {

// The folder part (e.g. L"history") of the state folder, made when missing and make is
// set; "" with why (a sentence) when there is none or it is not trusted.
std::wstring StateFolderPart(const wchar_t* part, bool make, std::string& why);

// Whether the folder is one the user alone (with SYSTEM and Administrators) may write
// to; why not, when not.
bool OnlyTheUserWrites(const std::wstring& folder, std::string& why);

}  // namespace winfolder
