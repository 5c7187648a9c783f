// The adapter protocol's link over a real serial port, which it owns: 115200 baud, 8 data
// bits, no parity, two stop bits, no flow control, and pauses timed to the microsecond.
#pragma once

#include <optional>
#include <string>

#include "common/serial_port.h"
#include "flasher/link.h"

namespace hexmulen {

class PortLink final : public Link {
 public:
  // Opens the adapter's port. On failure it stays closed (sends do nothing, receives find
  // nothing) and the result says why, for the user.
  std::optional<std::string> Open(const std::string& path);

  void Send(std::span<const std::uint8_t> bytes) override { port_.Write(bytes); }
  std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout) override { return port_.ReadByte(timeout); }
  std::size_t Pending() override { return port_.Pending(); }
  bool WaitForInput(std::chrono::milliseconds timeout) override { return port_.WaitForInput(timeout); }
  void Purge() override { port_.Purge(); }
  Clock::time_point Now() override { return Clock::now(); }
  void SleepUntil(Clock::time_point deadline) override;
  std::optional<std::string> Failure() const override;

 private:
  qf::SerialPort port_;
};

// A port problem in the flasher's own words, where they differ from the standard ones.
std::string AdapterPortText(const qf::PortProblem& problem);

}  // namespace hexmulen
