// The programmer protocol's link over a real serial port, which it owns.
#pragma once

#include "common/serial_port.h"
#include "quillpic/byte_link.h"

namespace quillpic {

// Passes the protocol's calls on to the serial port it holds. Port() lets the owner open that port
// and set its stop flag; AllowClosingExchange takes the flag away again, so that a stop request no
// longer reaches the port during the closing exchange.
class PortLink final : public ByteLink {
 public:
  qf::SerialPort& Port() { return port_; }

  bool Send(std::string_view bytes) override { return port_.Write(bytes); }
  std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout) override { return port_.ReadByte(timeout); }
  void DiscardInput() override { port_.DiscardInput(); }
  Clock::time_point Now() override { return Clock::now(); }
  void AllowClosingExchange() override { port_.SetStopFlag(nullptr); }
  std::optional<std::string> Failure() const override {
    if (const auto problem = port_.Failure()) return problem->Text;
    return std::nullopt;
  }

 private:
  qf::SerialPort port_;
};

}  // namespace quillpic
