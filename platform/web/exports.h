// What the module gives the page's script: start-up, the screen to draw, input to feed.
#pragma once
#include <cstdint>

#define WEB_EXPORT(name) extern "C" __attribute__((export_name(#name)))
