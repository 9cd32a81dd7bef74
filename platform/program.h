// Ending the program: normally, by Ctrl-Break, or with the run-time error report.
#pragma once
#include <cstdint>

// Ends the program with an exit code (0 normal end, 255 Ctrl-Break).
[[noreturn]] void Halt(uint8_t code);

// Ctrl-Break noticed: "^C", a line end, exit code 255.
[[noreturn]] void BreakProgram();

// The run-time error report: "Runtime error NNN at SSSS:OOOO." and a line end on
// standard output after start-up's changes are put back; exit code = number (low byte).
// `place` is the code address of the failing operation.
[[noreturn]] void RunTimeError(uint16_t number, const void* place);
