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

namespace {

// Whether a standard handle is a console, asked once per handle: a batch writes a line
// per file, and under wine each question is a round trip to the server.
bool IsConsole(Stream stream, HANDLE h) {
  static HANDLE asked[2] = {nullptr, nullptr};
  static bool console[2] = {false, false};
  int i = stream == Stream::Output ? 0 : 1;
  if (asked[i] != h) {
    DWORD mode;
    console[i] = GetConsoleMode(h, &mode) != 0;
    asked[i] = h;
  }
  return console[i];
}

}  // namespace

void Say(Stream stream, const std::string& utf8) {
  HANDLE h = GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return;
  std::string text = WithWindowsLineEnds(utf8);
  if (IsConsole(stream, h)) {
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
