// Placing the picker's window from the settings, the form and the screen height.
#pragma once
#include "picker/state.h"

void ComputeGeometry(PickerState& state);
