// The test's end of the bench's serial port: raw, 115200 baud, 8N2, as the flasher sets it.
#pragma once

#include <chrono>
#include <string>

#include "common/unique_fd.h"
#include "tests/support/sim_clock.h"

namespace qf::test {

class SerialClient {
 public:
  // Check IsOpen(). With a bench's clock, Receive's time-outs count simulated time.
  explicit SerialClient(const std::string& path, const SimClock* clock = nullptr);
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
