// Keys and mouse gestures as single 8-bit codes.
#pragma once
#include <cstdint>

extern bool MousePresent;
extern int16_t MouseRowThreshold;
extern int16_t MouseColumnThreshold;
extern bool KeyClick;
extern void (*IdleHook)();
extern void (*AfterKeyHook)(uint8_t& code);

// Mouse test, thresholds and hooks. Runs once, after StartVideo.
void StartKeys();

// Waits for a key or a mouse gesture and returns its code.
uint8_t ReadKeyCode();

// Folds an extended key's scan code; false when the key is dropped.
bool FoldScanCode(uint8_t scan, uint8_t& code);
