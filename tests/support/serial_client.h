// The test's end of the bench's serial port: raw, 8 data bits, no parity; by default 115200
// baud and 2 stop bits, as the flasher sets it. The bench's line carries only what matches
// the firmware's own speed, as the board's does.
#pragma once

#include <chrono>
#include <string>

#include "common/unique_fd.h"
#include "tests/support/sim_clock.h"

namespace qf::test {

struct SerialLine {
  unsigned Baud = 115200;  // one of common/serial_port.h's speeds (BaudConstant)
  bool TwoStopBits = true;
};

// The PIC programmer firmware's line.
inline constexpr SerialLine kPicFirmwareLine{19200, false};

class SerialClient {
 public:
  // Check IsOpen(). With a bench's clock, Receive's time-outs count simulated time.
  explicit SerialClient(const std::string& path, const SimClock* clock = nullptr,
                        SerialLine line = {});
  SerialClient(const SerialClient&) = delete;
  SerialClient& operator=(const SerialClient&) = delete;

  bool IsOpen() const { return fd_.Valid(); }
  int Fd() const { return fd_.Get(); }
  void Send(const std::string& text);
  // Up to count characters, returning early once count have arrived or timeout has passed.
  std::string Receive(std::size_t count, std::chrono::milliseconds timeout);

 private:
  qf::UniqueFd fd_;
  const SimClock* clock_;
};

}  // namespace qf::test
