/* The least a full-screen program can do: raw mode, the alternate screen, one frame of
   the converter's opening text, then wait for a key and give the terminal back. The
   yardstick for the time to the first frame. */
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static const char frame[] =
    "\033[?1049h\033[?7l\033[0;37;40m\033[2J\033[1;1HValdorik\r\n"
    "Player Name Converter for Newer .DAT Files\r\n"
    "Type the two digit year for the files to be converted\r\n"
    "  .\033[4;1H";

int main(void) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
  struct termios saved, raw;
  char key;
  if (fd < 0 || tcgetattr(fd, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  if (write(fd, frame, sizeof frame - 1) < 0) return 1;
  if (read(fd, &key, 1) < 0) return 1;
  if (write(fd, "\033[0m\033[?7h\033[?1049l", 18) < 0) return 1;
  tcsetattr(fd, TCSAFLUSH, &saved);
  return 0;
}
