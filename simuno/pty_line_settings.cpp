// Apart from pty_port.cpp: the kernel's termios2, which carries the speeds as numbers (also
// those set with BOTHER), cannot share a file with the C library's <termios.h>.
#include "simuno/pty_line_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace simuno {

std::optional<PtyLineSettings> ReadPtyLineSettings(int fd) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) {
    return std::nullopt;
  }
  PtyLineSettings line;
  line.OutBaud = settings.c_ospeed;
  // An input speed of 0 means the output speed.
  line.InBaud = settings.c_ispeed != 0 ? settings.c_ispeed : settings.c_ospeed;
  if ((settings.c_cflag & CBAUD) == B0) {
    line.InBaud = line.OutBaud = 0;
  }
  line.TwoStopBits = (settings.c_cflag & CSTOPB) != 0;
  line.IgnoreBreak = (settings.c_iflag & IGNBRK) != 0;
  line.IgnoreErrors = (settings.c_iflag & IGNPAR) != 0;
  line.CheckErrors = (settings.c_iflag & INPCK) != 0;
  line.MarkErrors = (settings.c_iflag & PARMRK) != 0;
  return line;
}

}  // namespace simuno
