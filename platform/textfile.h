// Text files over DOS handles, with one pending I/O error number for all of them.
// While a number is pending every operation below except BindTextFile does nothing;
// TakeIoError hands it over and clears it, CheckIoError stops the program on it.
#pragma once
#include <cstdint>

#include "platform/text.h"

// Error numbers of the runtime's own (DOS's codes pass through as they are).
constexpr uint16_t DiskWriteShort = 101;
constexpr uint16_t FileNotBound = 102;
constexpr uint16_t FileNotOpen = 103;
constexpr uint16_t FileNotForReading = 104;
constexpr uint16_t FileNotForWriting = 105;
constexpr uint16_t DeviceErrorBase = 150;  // + the device's code 0..31

constexpr uint8_t TextCtrlZ = 26;
constexpr uint16_t TextBufferSize = 128;

enum TextFileMode : uint8_t { TextClosed, TextReading, TextWriting };

struct TextFile {
  Text<79> Name;
  bool Bound = false;
  TextFileMode Mode = TextClosed;
  bool AtFileEnd = false;      // DOS gave no more bytes
  uint16_t Handle = 0;
  uint16_t BufferPos = 0;      // reading: next byte; writing: bytes held
  uint16_t BufferEnd = 0;      // reading: bytes in the buffer
  char Buffer[TextBufferSize] = {};
};

// The pending number: returned and cleared.
uint16_t TakeIoError();
// The run-time error report when a number is pending; returns otherwise.
void CheckIoError();

void BindTextFile(TextFile& file, const char* name, unsigned length);
template <unsigned N>
void BindTextFile(TextFile& file, const Text<N>& name) {
  BindTextFile(file, name.Chars, name.Length);
}

// DOS 3Dh with access 0. An open file is closed first.
void OpenTextForReading(TextFile& file);
// DOS 3Ch with attribute 0: an existing file is cut to length 0. An open file is closed first.
void CreateTextForWriting(TextFile& file);

// Takes up to max characters of the current line into chars; stops before a CR or a
// Ctrl-Z and at the end of the file. Returns how many were taken.
unsigned ReadLineChars(TextFile& file, char* chars, unsigned max);
template <unsigned N>
void ReadLineText(TextFile& file, Text<N>& line) {
  line.Length = static_cast<uint8_t>(ReadLineChars(file, line.Chars, N));
}
// Drops the rest of the line, then takes its CR and one LF directly after it. Nothing is
// taken at a Ctrl-Z or the end. Returns the line end taken: 0 none, 1 CR, 2 CR LF.
uint8_t SkipToNextLine(TextFile& file);
// Bytes as they stand, line ends included, up to but not including a Ctrl-Z.
// Returns how many were taken; 0 at a Ctrl-Z or the end.
unsigned ReadRawChars(TextFile& file, char* chars, unsigned max);
// Bytes as they stand, Ctrl-Z and all after it included, up to max; 0 at the end.
unsigned ReadBinaryChars(TextFile& file, char* chars, unsigned max);

void WriteFileChars(TextFile& file, const char* chars, unsigned count);
template <unsigned N>
void WriteFileText(TextFile& file, const Text<N>& text) {
  WriteFileChars(file, text.Chars, text.Length);
}
// CR LF.
void WriteFileLineEnd(TextFile& file);

// Writes out what is buffered, then closes the handle; 103 when the file is not open.
// When the last output cannot be written the handle is left unclosed, so that a
// half-written replacement is never made final.
void CloseTextFile(TextFile& file);
