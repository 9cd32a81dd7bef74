#include "platform/windows/command/standard_streams.h"

#include "platform/windows/win32.h"

#include "platform/windows/folder/listing.h"

namespace wincli {

std::string WithWindowsLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

void Say(Stream stream, const std::string& utf8) {
  HANDLE h = GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return;
  std::string text = WithWindowsLineEnds(utf8);
  DWORD mode;
  if (GetConsoleMode(h, &mode)) {
    // The console shows UTF-16 whatever its code page: names keep their letters.
    std::wstring wide = winfolder::ToWide(text.data(), text.size());
    size_t done = 0;
    while (done < wide.size()) {
      DWORD n = 0;
      if (!WriteConsoleW(h, wide.data() + done, static_cast<DWORD>(wide.size() - done), &n, nullptr) || n == 0)
        return;
      done += n;
    }
    return;
  }
  size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (!WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) || n == 0) return;
    done += n;
  }
}

}  // namespace wincli
