// Figures of the terminal backend, printed: the bytes that one highlight move of the
// picker sends against the cells it changes, and the time from start to the first frame
// against a bare program that only enters raw mode and writes one frame.
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace {

// The monotonic clock does not jump when the system time is set, so differences between two calls
// hold.
double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

std::string ScratchFolder() {
  // A local array rather than a pointer to a literal, because mkdtemp writes the chosen name into
  // it.
  char name[] = "/tmp/nameconv-bench-XXXXXX";
  std::string path = mkdtemp(name);
  const char* names[] = {"94ALPHA", "94BRAVO",  "94CHARLI", "94DELTA",
                         "94ECHO",  "94FOXTRO", "94GOLF",   "94HOTEL"};
  int i = 0;
  for (const char* n : names) {
    std::ofstream f(path + "/" + n + ".DAT", std::ios::binary);
    // File i gets i + 1 lines: 94ALPHA has one, 94HOTEL eight.
    for (int line = 0; line <= i; ++line)
      f << "A0" << line << " 0412  Quillbury, T      07 .287\r\n";
    ++i;
  }
  return path;
}

bool SameCell(const ScreenCell& a, const ScreenCell& b) {
  return a.Char == b.Char && a.Fg == b.Fg && a.Bg == b.Bg && a.Blink == b.Blink;
}

// Cells go row by row from position 1, so the same index in two snapshots of one screen is the
// same place; the count of changed cells rests on that.
std::vector<ScreenCell> Snapshot(const VtermScreen& s) {
  std::vector<ScreenCell> cells;
  for (int row = 1; row <= s.Rows(); ++row)
    for (int column = 1; column <= s.Columns(); ++column) cells.push_back(s.Cell(column, row));
  return cells;
}

// Drives one session through all the moves, so each move starts from the screen the last one left.
void HighlightMoves(const std::string& folder) {
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = folder;
  s.Start(NAMECONV_BINARY, {}, o);
  s.WaitForText(3, "Type the two digit year");
  s.Type("94");
  // Background 3 at column 15 marks the highlighted entry, and row 6 holds the first one.
  if (!s.WaitUntil([&] { return s.Screen().Cell(15, 6).Bg == 3; })) {
    std::printf("the picker did not open\n");
    return;
  }
  // Takes in the rest of the page, so that its bytes are not charged to the first move.
  s.Pump(100);
  std::vector<size_t> bytes;
  std::vector<int> cells;
  auto move = [&](const char* key, int toRow) {
    std::vector<ScreenCell> before = Snapshot(s.Screen());
    // Read before the key is sent, so that everything the key causes falls into the difference.
    size_t start = s.BytesReceived();
    s.Type(key);
    // Waits for the highlight to arrive at the target row; the short pump after it catches output
    // that comes later, such as a cursor move.
    s.WaitUntil([&] { return s.Screen().Cell(15, toRow).Bg == 3; });
    s.Pump(30);  // anything that would trail
    std::vector<ScreenCell> after = Snapshot(s.Screen());
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += !SameCell(before[i], after[i]);
    bytes.push_back(s.BytesReceived() - start);
    cells.push_back(changed);
  };
  // The eight files fill rows 6 to 13: seven moves down end on row 13, and seven up return to row
  // 6, 14 in all.
  for (int row = 7; row <= 13; ++row) move("\x1b[B", row);
  for (int row = 12; row >= 6; --row) move("\x1b[A", row);
  s.Type("\x03");
  s.WaitForExit();

  // Starting from bytes[0] needs at least one move, which the fixed loops above provide.
  size_t total = 0, least = bytes[0], most = bytes[0];
  int changedTotal = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    total += bytes[i];
    least = std::min(least, bytes[i]);
    most = std::max(most, bytes[i]);
    changedTotal += cells[i];
  }
  double perMove = static_cast<double>(total) / bytes.size();
  double cellsPerMove = static_cast<double>(changedTotal) / cells.size();
  // Rewriting both lines whole: per line a cursor move, a colour change, 53 glyphs.
  const double naive = 2 * (8 + 8 + 53);
  std::printf("highlight move, full form (%zu moves): %.1f bytes per move (least %zu, most %zu)\n",
              bytes.size(), perMove, least, most);
  std::printf("  cells changed per move: %.1f; bytes per changed cell: %.2f\n", cellsPerMove,
              perMove / cellsPerMove);
  std::printf("  naive rewrite of both lines: %.0f bytes; this is %.2f of it\n", naive,
              perMove / naive);
}

// Start to the first frame: the year prompt complete on the screen.
double FirstFrameMs(const char* program, const std::string& folder, bool endWithCtrlC) {
  PtySession s(25, 80);
  PtySession::Options o;
  o.Folder = folder;
  // Taken before Start, so the cost of launching the process is part of the figure.
  double start = NowMs();
  s.Start(program, {}, o);
  // Both rows are checked because output can arrive in pieces, with row 3 complete before the
  // prompt on row 4.
  while (s.Screen().Text(1, 3, 53) != "Type the two digit year for the files to be converted" ||
         s.Screen().Text(1, 4, 3) != "  .") {
    s.PumpUntilOutput(100);
    // A run with no full frame after 5 seconds gives -1 in place of a time.
    if (NowMs() - start > 5000) return -1;
  }
  double elapsed = NowMs() - start;
  // Sent after the time is taken, so ending the program costs nothing in the figure. The bare
  // program ends on any single byte.
  s.Type(endWithCtrlC ? "\x03" : "x");
  s.WaitForExit();
  return elapsed;
}

// Takes a copy, so sorting leaves the caller's order alone. With 41 runs it returns v[20], which
// has 20 values on either side; an empty list is not allowed.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  std::string folder = ScratchFolder();
  HighlightMoves(folder);

  // An odd count gives the median a true middle run.
  constexpr int kRuns = 41;
  std::vector<double> program, bare;
  for (int i = 0; i < kRuns; ++i) {  // interleaved, so that both see the same machine
    bare.push_back(FirstFrameMs(BARE_BINARY, folder, false));
    program.push_back(FirstFrameMs(NAMECONV_BINARY, folder, true));
  }
  double p = Median(program), b = Median(bare);
  std::printf(
      "first frame, median of %d runs: nameconv %.2f ms, bare raw-mode program %.2f ms; "
      "ratio %.2f\n",
      kRuns, p, b, p / b);
  (void)!system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
