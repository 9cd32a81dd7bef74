// The program's whole run: start-up of every module, then the converter.
#pragma once
#include "platform/text.h"

// The outcome line of the run ("msg: ..."), empty until the converter has shown it; a
// host writes it to standard output once the screen is given back.
const Text<160>& OutcomeLine();

// Starts the modules in order, runs the converter once and ends the program.
[[noreturn]] void RunProgram();
