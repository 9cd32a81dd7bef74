// What the page's script gives the module. The calls marked "waits" may suspend the
// module (Asyncify) until the page has the answer; the others return at once.
#pragma once
#include <cstdint>

#define WEB_IMPORT(name) __attribute__((import_module("web"), import_name(#name)))

extern "C" {

// Waits: until input comes or ms pass.
WEB_IMPORT(idle) void WebIdle(uint32_t ms);
// Waits: ms, showing the screen meanwhile.
WEB_IMPORT(sleep) void WebSleep(uint32_t ms);
// Milliseconds since the page started.
WEB_IMPORT(now) uint32_t WebNow();

// Waits: reads the folder at a host path ("" the root, "A/B" below it, '/' between
// names, UTF-8) and keeps its entries, encoded, for WebTakeFolder. Returns their byte
// count, or minus a DOS error.
WEB_IMPORT(read_folder) int32_t WebReadFolder(const char* path, uint32_t length);
// Copies the entries kept by the last WebReadFolder to at (as many bytes as it said).
WEB_IMPORT(take_folder) void WebTakeFolder(uint8_t* at);

// Waits: opens a file at a host path for reading. A file that is no longer as its
// folder's last reading found it (size, modified time) is refused. Returns a file
// number, or minus a DOS error.
WEB_IMPORT(open_file) int32_t WebOpenFile(const char* path, uint32_t length);
// Waits: starts a new text for the file at a host path, which replaces the file's bytes
// only when committed. Returns a file number, or minus a DOS error (5: not writable).
WEB_IMPORT(create_file) int32_t WebCreateFile(const char* path, uint32_t length);
// Up to count bytes of an open file from its position on; returns how many.
WEB_IMPORT(read_bytes) uint32_t WebReadBytes(int32_t file, uint8_t* at, uint32_t count);
// Appends count bytes to a created file's new text; returns how many were taken.
WEB_IMPORT(write_bytes) uint32_t WebWriteBytes(int32_t file, const uint8_t* at, uint32_t count);
// Waits: ends a file. A created file's new text replaces the old bytes as one (or is
// offered for download), provided the file is still as it was read; 0 or a DOS error.
WEB_IMPORT(close_file) int32_t WebCloseFile(int32_t file);
// Drops a file without writing anything.
WEB_IMPORT(drop_file) void WebDropFile(int32_t file);

// The program's last words on standard output, and its end.
WEB_IMPORT(standard_output) void WebStandardOutput(const char* bytes, uint32_t count);
WEB_IMPORT(program_end) void WebProgramEnd(uint32_t code);
// The speaker: on at hz, off at 0.
WEB_IMPORT(tone) void WebTone(uint32_t hz);
}
