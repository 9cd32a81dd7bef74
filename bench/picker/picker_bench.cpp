// How the picker's load and its moves at the end of the list grow with the folder.
// Every entry lookup walks the list from its start, so a move at the end costs a walk
// of the whole list per entry drawn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "picker/geometry.h"
#include "picker/key_loop.h"
#include "picker/pages.h"
#include "picker/paths.h"
#include "picker/pick_file.h"
#include "picker/scan.h"
#include "picker/screen_state.h"
#include "picker/settings.h"
#include "picker/state.h"
#include "picker/window.h"
#include "platform/sim/sim.h"
#include "screen/keys.h"
#include "screen/video.h"
#include "tests/picker/many_files.h"

namespace {

constexpr uint8_t kEndCode = 207, kPgDnCode = 209, kDownCode = 208;

// Best of `runs` timings of body, in microseconds; prepare runs untimed before each.
double BestMicros(int runs, const std::function<void()>& prepare,
                  const std::function<void()>& body) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto stop = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::micro>(stop - start).count());
  }
  return best;
}

struct Figures {
  int files = 0;
  int listed = 0;
  double load = 0, end = 0, pgdn = 0, down = 0;
};

Figures Measure(int files) {
  sim::Reset();
  sim::SetHeapBudget(64u << 20);
  StartVideo();
  StartKeys();
  StartPicker();
  AddManyListedFiles("BIG", files, "94");
  sim::SetCurrentDirectory("C:\\BIG");

  PickerState state;
  ClearPickerState(state);
  RunningCall = &state;
  state.Request = "94*.dat";
  state.FullForm = true;
  state.Columns = 1;
  SaveScreenState();
  ReadDriveDirectory(0, 'C', state.StartDir);
  SplitRequest();
  ComputeGeometry(state);

  Figures f;
  f.files = files;
  const int runs = files >= 100000 ? 3 : 5;
  // From the year's request to the first page: the window, both passes, the first page.
  f.load = BestMicros(
      runs, [&] { FreeEntries(state); OutOfMemory = false; }, [&] { LoadDirectory(); });
  f.listed = state.EntryCount;
  const int n = state.EntryCount;

  auto place = [&](int first, int current) {
    state.FirstShown = static_cast<int16_t>(first);
    FillPage();
    state.Current = static_cast<int16_t>(current);
    DrawPage();
  };
  // End on the first page: the last page drawn, eight walks to the end.
  f.end = BestMicros(runs, [&] { place(1, 1); }, [&] { HandlePickerKey(kEndCode); });
  // PgDn on the page before the last: the last page drawn.
  f.pgdn = BestMicros(runs, [&] { place(n - 15, n - 12); }, [&] { HandlePickerKey(kPgDnCode); });
  // Down to the last entry on the last page: two entries redrawn.
  f.down = BestMicros(runs, [&] { place(n - 7, n - 1); }, [&] { HandlePickerKey(kDownCode); });

  RestoreScreenState();
  RunningCall = nullptr;
  return f;
}

}  // namespace

int main() {
  std::printf("picker on the sim disk: folders of matching files, full form, 8 rows a page\n");
  std::printf("times in microseconds, best of several runs; x = growth over the row above\n\n");
  std::printf("%8s %8s %12s %6s %10s %6s %10s %6s %10s %6s\n", "files", "listed", "load+page",
              "x", "End", "x", "PgDn", "x", "Down", "x");
  Figures previous;
  for (int files : {1000, 10000, 100000}) {
    const Figures f = Measure(files);
    auto growth = [&](double now, double before) { return before > 0 ? now / before : 0.0; };
    std::printf("%8d %8d %12.0f %6.1f %10.0f %6.1f %10.0f %6.1f %10.0f %6.1f\n", f.files,
                f.listed, f.load, growth(f.load, previous.load), f.end,
                growth(f.end, previous.end), f.pgdn, growth(f.pgdn, previous.pgdn), f.down,
                growth(f.down, previous.down));
    previous = f;
  }
  std::printf("\nlisted: the list stops at %d entries, the largest 16-bit signed position\n",
              MaxEntries);
  return 0;
}
