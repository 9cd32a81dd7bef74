// A small program on the terminal backend alone: it writes cells and reads keys through
// machine::, so that the backend can be run in a real terminal without the converter.
//   terminal_probe keys     shows every BIOS key, the mouse driver's answers, break;
//                           capitals are commands: Q quit, E run-time error, S crash,
//                           A abort, R overflow the stack, C centre the pointer,
//                           B bell, H/V hide/show the cursor, M move it
//   terminal_probe glyphs   all 256 characters and a table of attributes, until a key
//   terminal_probe info     video mode, rows and adapter answers, until a key
//   terminal_probe list     a list of full-form entries whose highlight Up and Down move
//   terminal_probe work     400 ms of writing a counter without waiting, then a key
// When PROBE_MARKER names a file, abandoning the pending replacements creates it.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/machine.h"

namespace host {

void AbandonPendingReplacements() {
  const char* marker = getenv("PROBE_MARKER");
  if (marker == nullptr) return;
  int fd = open(marker, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    (void)!write(fd, "abandoned\n", 10);
    close(fd);
  }
}

void TellWhyNotConverted() {}

}  // namespace host

namespace {

uint16_t segment = 0xB800;

void Put(int column, int row, const char* text, uint8_t attribute) {
  for (int i = 0; text[i] != '\0'; ++i)
    machine::WriteVideoCell(segment, static_cast<uint16_t>((row - 1) * 160 + (column - 1 + i) * 2),
                            static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attribute << 8));
}

void PutPadded(int column, int row, const char* text, int width, uint8_t attribute) {
  char line[81];
  snprintf(line, sizeof line, "%-*s", width, text);
  Put(column, row, line, attribute);
}

// Recursion without end, which the compiler cannot see through: the stack runs out.
unsigned Deeper(unsigned depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == 0xFFFFFFFFu) return 0;
  return Deeper(depth + 1) + static_cast<unsigned>(frame[0]);
}

void WaitForAnyKey() {
  while (!machine::KeyWaiting()) {
  }
  machine::ReadKey();
}

[[noreturn]] void RunKeys() {
  machine::MouseVectorOffset();
  machine::MouseReset();
  Put(1, 1, "probe keys", 0x07);
  char recent[81] = "";
  uint16_t lastButtons = 0xFFFF, lastX = 0xFFFF, lastY = 0xFFFF;
  unsigned left = 0, right = 0;
  for (;;) {
    if (machine::BreakPressed()) {
      Put(1, 3, "^C", 0x07);
      machine::RestoreStartupState();
      machine::EndProgram(255);
    }
    uint16_t buttons, x, y;
    machine::MouseGetState(buttons, x, y);
    left += machine::MouseButtonPresses(0);
    right += machine::MouseButtonPresses(1);
    if (buttons != lastButtons || x != lastX || y != lastY) {
      char line[81];
      snprintf(line, sizeof line, "mouse %u %u %u presses %u %u", x, y, buttons, left, right);
      PutPadded(1, 5, line, 60, 0x07);
      lastButtons = buttons;
      lastX = x;
      lastY = y;
    }
    if (!machine::KeyWaiting()) continue;
    uint16_t key = machine::ReadKey();
    char item[8];
    snprintf(item, sizeof item, "%04X ", key);
    if (strlen(recent) + strlen(item) > 75) recent[0] = '\0';
    strcat(recent, item);
    PutPadded(1, 4, recent, 80, 0x07);
    switch (key & 0xFF) {
      case 'Q': machine::RestoreStartupState(); machine::EndProgram(0);
      case 'E':
        machine::RestoreStartupState();
        machine::WriteStandardOutput("Runtime error 002 at 0000:1234.\r\n", 33);
        machine::EndProgram(2);
      case 'S': raise(SIGSEGV); break;
      case 'A': abort();
      case 'R': Put(1, 2, Deeper(0) == 0 ? "deep" : "deeper", 0x07); break;
      case 'C': machine::MouseSetPosition(319, 103); break;
      case 'B':
        machine::ToneOn(800);
        machine::WaitMilliseconds(20);
        machine::ToneOff();
        break;
      case 'H': machine::SetCursorType(0x20, 0x00); break;
      case 'V': machine::SetCursorType(0x06, 0x07); break;
      case 'M': machine::SetCursorPosition(0, 9, 39); break;
      default: break;
    }
    Put(1, 2, "done", 0x07);
  }
}

[[noreturn]] void RunGlyphs() {
  for (int b = 0; b < 256; ++b)
    machine::WriteVideoCell(segment, static_cast<uint16_t>((b / 32) * 160 + (b % 32) * 2),
                            static_cast<uint16_t>(b | 0x07 << 8));
  // Row 10: foregrounds 0-15 on black; row 11: backgrounds 0-7 under white; row 12: blink.
  for (int i = 0; i < 16; ++i)
    machine::WriteVideoCell(segment, static_cast<uint16_t>(9 * 160 + i * 2),
                            static_cast<uint16_t>('A' | i << 8));
  for (int i = 0; i < 8; ++i)
    machine::WriteVideoCell(segment, static_cast<uint16_t>(10 * 160 + i * 2),
                            static_cast<uint16_t>('B' | (0x0F | i << 4) << 8));
  static constexpr uint8_t kBlink[] = {0x8F, 0x9E, 0x70, 0xF0, 0x01, 0x09, 0x00, 0x0F};
  for (int i = 0; i < 8; ++i)
    machine::WriteVideoCell(segment, static_cast<uint16_t>(11 * 160 + i * 2),
                            static_cast<uint16_t>('C' | kBlink[i] << 8));
  machine::SetCursorType(0x20, 0);
  WaitForAnyKey();
  machine::RestoreStartupState();
  machine::EndProgram(0);
}

[[noreturn]] void RunInfo() {
  uint8_t mode, page;
  machine::GetVideoMode(mode, page);
  char line[81];
  snprintf(line, sizeof line, "mode %u page %u rows %u vga %02X %02X ega %04X", mode, page,
           machine::QueryFontRows(0) + 1u, machine::QueryVideoStateSize(),
           machine::QueryVideoAddressing(), machine::QueryEgaInformation(0xFFFF));
  Put(1, 1, line, 0x07);
  WaitForAnyKey();
  machine::RestoreStartupState();
  machine::EndProgram(0);
}

// Entries as a directory picker shows them in its full form: 53 cells between the frame
// lines, plain in white on black, the current one black on cyan.
[[noreturn]] void RunList() {
  struct Entry {
    const char* Name;
    const char* Size;
    const char* Date;
    int Hour, Minute;
    char Half;
    const char* Letters;
  };
  static constexpr Entry kList[] = {
      {"..", "<DIR>", "Jan 05,1994", 10, 0, 'a', "    "},
      {"LEAGUE", "<DIR>", "Mar 17,1994", 9, 41, 'a', "    "},
      {"94ALPHA.DAT", "1790", "Apr 02,1994", 3, 15, 'p', "   A"},
      {"94BRAVO.DAT", "1812", "Apr 02,1994", 3, 16, 'p', "   A"},
      {"94CHARLI.DAT", "1766", "Apr 03,1994", 11, 2, 'a', "   A"},
      {"94DELTA.DAT", "1804", "Apr 03,1994", 11, 7, 'a', "R  A"},
      {"94ECHO.DAT", "1799", "Apr 04,1994", 8, 30, 'a', "   A"},
      {"94FOXTRO.DAT", "1821", "Apr 04,1994", 8, 31, 'a', "   A"},
  };
  char entries[8][54];
  for (int i = 0; i < 8; ++i) {
    const Entry& e = kList[i];
    snprintf(entries[i], sizeof entries[i], " %-12s%8s    %s    %2d:%02d%c  %s ", e.Name, e.Size,
             e.Date, e.Hour, e.Minute, e.Half, e.Letters);
  }
  constexpr int kLeft = 14, kTop = 6, kCount = 8;
  for (int r = 5; r <= 14; ++r) PutPadded(13, r, "", 55, 0x0F);
  for (int i = 0; i < kCount; ++i) Put(kLeft, kTop + i, entries[i], i < 2 ? 0x0E : 0x0F);
  machine::SetCursorType(0x20, 0);
  int current = 0;
  Put(kLeft, kTop, entries[0], 0x30);
  for (;;) {
    while (!machine::KeyWaiting()) {
    }
    uint16_t key = machine::ReadKey();
    int next = current;
    if (key == 0x5000 && current + 1 < kCount) next = current + 1;
    if (key == 0x4800 && current > 0) next = current - 1;
    if ((key & 0xFF) == 0x1B || (key & 0xFF) == 'q') {
      machine::RestoreStartupState();
      machine::EndProgram(0);
    }
    if (next == current) continue;
    Put(kLeft, kTop + current, entries[current], current < 2 ? 0x0E : 0x0F);
    Put(kLeft, kTop + next, entries[next], 0x30);
    current = next;
  }
}

// Long work: cells change all the time, the program never waits.
[[noreturn]] void RunWork() {
  long start = -1;
  char line[40];
  for (unsigned n = 0;; ++n) {
    snprintf(line, sizeof line, "count %u", n);
    Put(1, 1, line, 0x07);
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    long now = t.tv_sec * 1000 + t.tv_nsec / 1000000;
    if (start < 0) start = now;
    if (now - start >= 400) break;
  }
  Put(1, 2, "done", 0x07);
  WaitForAnyKey();
  machine::RestoreStartupState();
  machine::EndProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (int code = host::StartTerminal()) return code;
  uint8_t mode, page;
  machine::GetVideoMode(mode, page);
  segment = mode == 7 ? 0xB000 : 0xB800;
  const char* what = argc > 1 ? argv[1] : "keys";
  if (strcmp(what, "glyphs") == 0) RunGlyphs();
  if (strcmp(what, "info") == 0) RunInfo();
  if (strcmp(what, "list") == 0) RunList();
  if (strcmp(what, "work") == 0) RunWork();
  RunKeys();
}
