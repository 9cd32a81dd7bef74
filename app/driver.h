// The program's whole run: start-up of every module, then the converter.
#pragma once

// Starts the modules in order, runs the converter once and ends the program.
[[noreturn]] void RunProgram();
