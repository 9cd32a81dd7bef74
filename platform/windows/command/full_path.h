// The full path of a path as given (relative to the current folder, or not).
#pragma once
#include <string>

namespace wincli {

std::wstring FullPath(const std::wstring& path);

}  // namespace wincli
