// Saving the screen and the cursor around the picker, and giving them back.
#pragma once

void SaveScreenState();
void RestoreScreenState();
