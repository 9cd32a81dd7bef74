/*
 * Moves characters between callers and DOS handles through the buffer in each TextFile, which
 * holds input or output according to Mode. Reads draw bytes through FillInput, writes collect them
 * until FlushOutput sends them, and closing flushes the remainder. Failures are kept in
 * pendingError, shared by all files, which blocks further reading, writing, opening and closing
 * until TakeIoError clears it. A file has to be bound, then opened or created, before it can be
 * read or written.
 */
#include "platform/textfile.h"

#include "platform/machine.h"
#include "platform/program.h"

namespace {

uint16_t pendingError = 0;

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr uint16_t kFailedThroughCriticalError = 83;

// A refused DOS call: the device's code when it failed through the critical-error handler.
// Only then is the handler's record ours; one left by another call would name the wrong cause.
void NoteDosFailure(uint16_t dosError) {
  uint8_t code;
  if (dosError == kFailedThroughCriticalError && machine::TakeDeviceError(code)) {
    // The mask keeps the sum within 150 to 181; device code 2, for example, becomes 152.
    pendingError = static_cast<uint16_t>(DeviceErrorBase + (code & 31));
  } else {
    pendingError = dosError;
  }
}

// Writes out the held output; false when the disk refused it or took less.
bool FlushOutput(TextFile& file) {
  if (file.BufferPos == 0) return true;
  uint16_t count = file.BufferPos;
  // Emptied before the write, so that a failure leaves the position back at 0 and later output
  // cannot run past the buffer. The held bytes are lost in that case.
  file.BufferPos = 0;
  uint16_t done = 0;
  if (uint16_t err = machine::WriteFile(file.Handle, file.Buffer, count, done)) {
    NoteDosFailure(err);
    return false;
  }
  // DOS reports a full disk as a successful call with a smaller count, so only this comparison
  // notices it.
  if (done < count) {
    pendingError = DiskWriteShort;
    return false;
  }
  return true;
}

// Refills an empty read buffer; false when nothing more is to be had.
bool FillInput(TextFile& file) {
  if (file.BufferPos < file.BufferEnd) return true;
  if (file.AtFileEnd) return false;
  // Both are zeroed before the read, so that a failed one leaves an empty buffer and not the old
  // bytes to be taken again.
  file.BufferPos = 0;
  file.BufferEnd = 0;
  uint16_t done = 0;
  if (uint16_t err = machine::ReadFile(file.Handle, file.Buffer, TextBufferSize, done)) {
    NoteDosFailure(err);
    return false;
  }
  if (done == 0) {
    file.AtFileEnd = true;
    return false;
  }
  file.BufferEnd = done;
  return true;
}

// The next byte without taking it; false at the end or on an error.
bool PeekChar(TextFile& file, char& c) {
  if (!FillInput(file)) return false;
  c = file.Buffer[file.BufferPos];
  return true;
}

bool ReadyForReading(TextFile& file) {
  if (pendingError != 0) return false;
  if (file.Mode != TextReading) {
    pendingError = FileNotForReading;
    return false;
  }
  return true;
}

bool ReadyForWriting(TextFile& file) {
  if (pendingError != 0) return false;
  if (file.Mode != TextWriting) {
    pendingError = FileNotForWriting;
    return false;
  }
  return true;
}

// Common part of opening and creating: a bound name, a previous handle closed.
bool ReadyToOpen(TextFile& file) {
  if (pendingError != 0) return false;
  if (!file.Bound) {
    pendingError = FileNotBound;
    return false;
  }
  // Closing may flush and fail; the number it leaves pending then stops the new open as well.
  if (file.Mode != TextClosed) CloseTextFile(file);
  return pendingError == 0;
}

void Opened(TextFile& file, uint16_t handle, TextFileMode mode) {
  file.Handle = handle;
  file.Mode = mode;
  file.BufferPos = 0;
  file.BufferEnd = 0;
  file.AtFileEnd = false;
}

}  // namespace

uint16_t TakeIoError() {
  uint16_t number = pendingError;
  pendingError = 0;
  return number;
}

void CheckIoError() {
  if (pendingError != 0) RunTimeError(pendingError, __builtin_return_address(0));
}

void BindTextFile(TextFile& file, const char* name, unsigned length) {
  file.Name.Assign(name, length);
  file.Bound = true;
}

void OpenTextForReading(TextFile& file) {
  if (!ReadyToOpen(file)) return;
  // Name holds at most 79 characters, so the terminating NUL always fits.
  char path[80];
  file.Name.ToAsciiz(path, sizeof path);
  uint16_t handle = 0;
  if (uint16_t err = machine::OpenFile(path, 0, handle)) {
    NoteDosFailure(err);
    return;
  }
  Opened(file, handle, TextReading);
}

void CreateTextForWriting(TextFile& file) {
  if (!ReadyToOpen(file)) return;
  char path[80];
  file.Name.ToAsciiz(path, sizeof path);
  uint16_t handle = 0;
  if (uint16_t err = machine::CreateFile(path, 0, handle)) {
    NoteDosFailure(err);
    return;
  }
  Opened(file, handle, TextWriting);
}

unsigned ReadLineChars(TextFile& file, char* chars, unsigned max) {
  if (!ReadyForReading(file)) return 0;
  unsigned taken = 0;
  char c;
  // The room is tested first, so a full target causes no further disk read. For "AB", CR, LF and
  // max 5 this takes 2 characters and leaves the CR for SkipToNextLine; a lone LF is taken like
  // any other character.
  while (taken < max && PeekChar(file, c) && c != kCr && c != static_cast<char>(TextCtrlZ)) {
    chars[taken++] = c;
    ++file.BufferPos;
  }
  return taken;
}

uint8_t SkipToNextLine(TextFile& file) {
  if (!ReadyForReading(file)) return 0;
  char c;
  while (PeekChar(file, c)) {
    if (c == static_cast<char>(TextCtrlZ)) return 0;
    ++file.BufferPos;
    if (c == kCr) {
      // Peeking refills the buffer when the CR was its last byte, so a CR LF split across two
      // reads still counts as one line end.
      if (PeekChar(file, c) && c == kLf) {
        ++file.BufferPos;
        return 2;
      }
      return 1;
    }
  }
  return 0;
}

unsigned ReadRawChars(TextFile& file, char* chars, unsigned max) {
  if (!ReadyForReading(file)) return 0;
  unsigned taken = 0;
  char c;
  while (taken < max && PeekChar(file, c) && c != static_cast<char>(TextCtrlZ)) {
    chars[taken++] = c;
    ++file.BufferPos;
  }
  return taken;
}

unsigned ReadBinaryChars(TextFile& file, char* chars, unsigned max) {
  if (!ReadyForReading(file)) return 0;
  unsigned taken = 0;
  // Works a buffer at a time: with full reads, max 300 takes 128, 128 and 44 bytes, and the other
  // 84 stay buffered for the next call.
  while (taken < max && FillInput(file)) {
    while (taken < max && file.BufferPos < file.BufferEnd) chars[taken++] = file.Buffer[file.BufferPos++];
  }
  return taken;
}

void WriteFileChars(TextFile& file, const char* chars, unsigned count) {
  if (!ReadyForWriting(file)) return;
  for (unsigned i = 0; i < count; ++i) {
    file.Buffer[file.BufferPos++] = chars[i];
    // Flushing as soon as the buffer is full keeps BufferPos below TextBufferSize for the next
    // store. On failure the remaining characters are dropped.
    if (file.BufferPos == TextBufferSize && !FlushOutput(file)) return;
  }
}

void WriteFileLineEnd(TextFile& file) { WriteFileChars(file, "\r\n", 2); }

void CloseTextFile(TextFile& file) {
  // The file stays open with its buffer intact here; the caller must take the number and close
  // again.
  if (pendingError != 0) return;
  if (file.Mode == TextClosed) {
    pendingError = FileNotOpen;
    return;
  }
  bool writing = file.Mode == TextWriting;
  file.Mode = TextClosed;
  file.BufferEnd = 0;
  if (writing && !FlushOutput(file)) return;  // the handle stays open: nothing is made final
  file.BufferPos = 0;
  if (uint16_t err = machine::CloseFile(file.Handle)) NoteDosFailure(err);
}
