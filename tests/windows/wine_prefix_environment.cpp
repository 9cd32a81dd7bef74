// Every program a wine test process starts under wine, directly or through a test
// harness, runs in one wine prefix: the one tools/wine-run gives this process (and
// that the prefix fixture prepared), unless the caller chose one.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct OneWinePrefix {
  OneWinePrefix() {
    if (std::getenv("NAMECONV_WINEPREFIX")) return;
    FILE* p = popen(("'" + std::string(WINE_RUN) + "' --prefix 2>/dev/null").c_str(), "r");
    if (!p) return;
    std::string prefix;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) prefix += buf;
    if (pclose(p) != 0) return;  // wine-run refuses: each run says why
    while (!prefix.empty() && prefix.back() == '\n') prefix.pop_back();
    if (!prefix.empty()) setenv("NAMECONV_WINEPREFIX", prefix.c_str(), 0);
  }
} oneWinePrefix;

}  // namespace
