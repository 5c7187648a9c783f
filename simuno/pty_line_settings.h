// What the program on the far end of the bench's pty set for its line: speeds, stop bits and
// what its line discipline does with bad characters. Read through the master, which on Linux
// answers with the slave's settings. A Linux pty keeps no parity and no character size of
// its own (it forces 8 bits, no parity), so a host's frame there is always 8N1 or 8N2.
#pragma once

#include <optional>

namespace simuno {

struct PtyLineSettings {
  unsigned InBaud = 0;   // what the host receives at; 0 for none set (B0)
  unsigned OutBaud = 0;  // what it sends at
  bool TwoStopBits = false;
  // Input flags that decide what a framing error becomes (termios IGNBRK, IGNPAR, INPCK,
  // PARMRK).
  bool IgnoreBreak = false;
  bool IgnoreErrors = false;
  bool CheckErrors = false;
  bool MarkErrors = false;
};

// Nothing if fd's settings cannot be read.
std::optional<PtyLineSettings> ReadPtyLineSettings(int fd);

}  // namespace simuno
