// Program entry on a host: the terminal and the folder first, then the driver.
#include "app/driver.h"
#include "platform/host/host.h"

int main() {
  if (int code = host::StartTerminal()) return code;
  host::StartFolder();
  RunProgram();
  return 0;  // not reached: the driver ends the program itself
}
