// The video group's side in the page: the emulated PC's video memory, which the page's
// script reads between the program's waits and draws, only the cells that changed.
#include "platform/shared/cp437.h"
#include "platform/shared/video_memory.h"
#include "platform/web/exports.h"
#include "platform/web/web_pc.h"

namespace web {

video_memory::VideoPc Pc{};  // every byte given: constant-initialized, no start-up code

void StartPc(bool mono, uint8_t rows) {
  Pc.Rows = rows;
  video_memory::ResetVideo(Pc, mono ? 7 : 3);
}

}  // namespace web

namespace video_memory {

VideoPc& EmulatedScreen() { return web::Pc; }
void RedrawEverything() { web::Pc.ScreenChanged = true; }
// The page draws when the program waits; long work here is short.
void PresentIfDue() {}

}  // namespace video_memory

// The visible cells (character, attribute), row by row, 80 to a row.
WEB_EXPORT(screen_cells) const uint8_t* PageScreenCells() {
  return web::Pc.VideoMemory + (web::Pc.Mode == 7 ? 0 : 0x8000);
}
WEB_EXPORT(screen_rows) uint32_t PageScreenRows() { return web::Pc.Rows; }
WEB_EXPORT(screen_mono) uint32_t PageScreenMono() { return web::Pc.Mode == 7; }
// Row, column, start and end line of the cursor, a byte each from the low end.
WEB_EXPORT(screen_cursor) uint32_t PageScreenCursor() {
  const video_memory::VideoPc& pc = web::Pc;
  return static_cast<uint32_t>(pc.CursorRow[0] | pc.CursorColumn[0] << 8 | pc.CursorStart << 16 |
                               static_cast<uint32_t>(pc.CursorEnd) << 24);
}
// Whether anything visible changed since last asked; clears it.
WEB_EXPORT(screen_changed) uint32_t PageScreenChanged() {
  bool changed = web::Pc.ScreenChanged;
  web::Pc.ScreenChanged = false;
  return changed;
}
// A byte's code page 437 glyph as a Unicode code point.
WEB_EXPORT(glyph) uint32_t PageGlyph(uint32_t byte) { return terminal::Cp437Glyph(static_cast<uint8_t>(byte)); }
