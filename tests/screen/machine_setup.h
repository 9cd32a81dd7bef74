// A fresh sim PC with the console and the toolkit started on it.
#pragma once
#include <string>

#include "platform/console.h"
#include "platform/sim/sim.h"
#include "screen/keys.h"
#include "screen/video.h"

struct PcSetup {
  sim::Adapter Adapter = sim::Adapter::Vga;
  int Mode = 3;
  int FontRowsAnswer = 24;
  bool Mouse = false;
};

inline void StartPc(const PcSetup& setup = {}) {
  sim::Reset();
  sim::SetAdapter(setup.Adapter);
  sim::SetVideoMode(static_cast<uint8_t>(setup.Mode));
  sim::SetFontRowsAnswer(static_cast<uint8_t>(setup.FontRowsAnswer));
  sim::SetMouseInstalled(setup.Mouse);
  StartConsole();
  StartVideo();
  StartKeys();
  sim::ResetCellWrites();
}

// Every character and attribute of the first rows of the screen, to compare states.
inline std::string ScreenImage(int rows = 25) {
  std::string image;
  for (int row = 1; row <= rows; ++row)
    for (int column = 1; column <= 80; ++column) {
      image.push_back(static_cast<char>(sim::CharAt(column, row)));
      image.push_back(static_cast<char>(sim::AttrAt(column, row)));
    }
  return image;
}
