#include "platform/windows/command/wildcard_arguments.h"

#include "platform/windows/win32.h"

#include <algorithm>

namespace wincli {

namespace {

bool IsWildcard(wchar_t c) { return c == L'*' || c == L'?'; }

// Upper case as the file system compares names, independent of the user's language.
std::wstring Folded(const std::wstring& s) {
  if (s.empty()) return s;
  std::wstring out(s.size(), L'\0');
  int n = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, s.data(), static_cast<int>(s.size()), &out[0],
                       static_cast<int>(out.size()));
  return n == static_cast<int>(s.size()) ? out : s;
}

// Plain '*' and '?' matching, the last '*' backtracked to.
bool PlainMatch(const std::wstring& p, const std::wstring& n) {
  size_t pi = 0, ni = 0, star = std::wstring::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == L'*') {
      star = pi++;
      resume = ni;
    } else if (star != std::wstring::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == L'*') ++pi;
  return pi == p.size();
}

size_t LastPartStart(const std::wstring& path) {
  size_t at = path.find_last_of(L"\\/");
  size_t start = at == std::wstring::npos ? 0 : at + 1;
  if (start == 0 && path.size() >= 2 && path[1] == L':') start = 2;  // "C:94*.dat"
  return start;
}

}  // namespace

bool WildcardMatches(const std::wstring& pattern, const std::wstring& name) {
  std::wstring p = Folded(pattern), n = Folded(name);
  if (PlainMatch(p, n)) return true;
  bool dotless = n.find(L'.') == std::wstring::npos;
  if (dotless && p.size() >= 2 && p.compare(p.size() - 2, 2, L".*") == 0)
    return PlainMatch(p.substr(0, p.size() - 2), n);
  if (dotless && !p.empty() && p.back() == L'.') return PlainMatch(p.substr(0, p.size() - 1), n);
  return false;
}

std::vector<std::wstring> ExpandWildcardArgument(const std::wstring& argument) {
  size_t start = LastPartStart(argument);
  std::wstring folder = argument.substr(0, start), pattern = argument.substr(start);
  if (std::none_of(pattern.begin(), pattern.end(), IsWildcard) ||
      std::any_of(folder.begin(), folder.end(), IsWildcard))
    return {argument};

  std::vector<std::pair<std::wstring, std::wstring>> found;  // folded name, name
  WIN32_FIND_DATAW entry;
  HANDLE h = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      // Not the files Windows hides (desktop.ini, thumbs.db and the like that Explorer
      // leaves in shared folders): a wildcard is no reason to rewrite them, as a shell on
      // Linux leaves out the hidden files.
      if (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      // Matched by the long name alone: the search would also match the short names
      // that Windows makes ("*.dat" would take "94east.data" by its "94EAST~1.DAT").
      if (WildcardMatches(pattern, name)) found.push_back({Folded(name), name});
    } while (FindNextFileW(h, &entry));
    FindClose(h);
  }
  if (found.empty()) return {argument};
  std::sort(found.begin(), found.end());
  std::vector<std::wstring> names;
  for (const auto& f : found) names.push_back(folder + f.second);
  return names;
}

}  // namespace wincli
