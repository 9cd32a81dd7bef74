// What the web backend's pieces tell one another: the emulated PC the page shows, the
// keyboard buffer and mouse driver it fills, and the heap and folder start-up.
#pragma once
#include <cstdint>

#include "platform/shared/video_memory.h"
#include "platform/web/browser_keys.h"
#include "platform/web/pointer.h"

namespace web {

extern video_memory::VideoPc Pc;
extern MouseDriver Mouse;

// Start-up: the screen in mode 3 (7 when monochrome) with rows text rows.
void StartPc(bool mono, uint8_t rows);
void StartProgramHeap();
void StartFolder();
void StartFiles();
// What the program's end must put right first (files begun but not closed are dropped).
void OnProgramEnd(void (*drop)());

// The keyboard buffer: keys the page typed, and Ctrl-Break noticed.
bool KeyQueued();
uint16_t TakeKey();
void QueueKey(uint16_t key);
void NoteBreak();

// Gives the page a turn: at most ms, less when input comes.
void WaitForInput(uint32_t ms);

}  // namespace web
