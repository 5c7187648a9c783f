// The byte link over a real serial port, which it owns. Each tool opens it with its own line
// settings and may word the port's problems its own way.
#pragma once

#include <optional>
#include <string>

#include "common/byte_link.h"
#include "common/serial_port.h"

namespace qf {

class SerialLink final : public ByteLink {
 public:
  // How a tool says a port problem; nothing gives the port's own text.
  using Wording = std::string (*)(const PortProblem& problem);
  explicit SerialLink(Wording wording = nullptr) : wording_(wording) {}

  SerialPort& Port() { return port_; }
  // The problem in the link's wording.
  std::string Say(const PortProblem& problem) const {
    return wording_ ? wording_(problem) : problem.Text;
  }

  bool Send(std::span<const std::uint8_t> bytes) override { return port_.Write(bytes); }
  std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout) override {
    return port_.ReadByte(timeout);
  }
  std::size_t Pending() override { return port_.Pending(); }
  bool WaitForInput(std::chrono::milliseconds timeout) override {
    return port_.WaitForInput(timeout);
  }
  void DiscardInput() override { port_.DiscardInput(); }
  void Purge() override { port_.Purge(); }
  Clock::time_point Now() override { return Clock::now(); }
  void SleepUntil(Clock::time_point deadline) override;
  std::optional<std::string> Failure() const override;
  void AllowClosingExchange() override { port_.SetStopFlag(nullptr); }

 private:
  SerialPort port_;
  Wording wording_;
};

}  // namespace qf
