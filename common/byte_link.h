// The few operations a programmer protocol needs from a serial line and a clock, for both host
// tools. The real one is SerialLink (common/serial_link.h); tests plug in scripted ones.
//
// Failures are values, never exceptions: Send says false and Failure() says why. A line that
// fails halfway still has to carry the closing exchange (an open transfer ended, the power
// off, the target reset), and the caller decides what to say; an exception would unwind past
// both. It is the style of qf::SerialPort below it and of the protocol clients above it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qf {

class ByteLink {
 public:
  using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC on Linux

  virtual ~ByteLink() = default;

  // Sends the bytes back to back, in one write where the line takes them; false when the line
  // refused them.
  virtual bool Send(std::span<const std::uint8_t> bytes) = 0;
  bool SendText(std::string_view text) {
    return Send({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  // The next received byte, waiting at most `timeout`; nothing if none came.
  virtual std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout) = 0;
  // Received bytes not taken yet.
  virtual std::size_t Pending() = 0;
  // Waits until a byte is pending or the time-out has passed; true if one is.
  virtual bool WaitForInput(std::chrono::milliseconds timeout) = 0;
  // Drops received bytes not taken yet; output already sent goes on.
  virtual void DiscardInput() = 0;
  // Drops unread input and unsent output.
  virtual void Purge() = 0;

  virtual Clock::time_point Now() = 0;
  // Returns at the deadline or after it, never before.
  virtual void SleepUntil(Clock::time_point deadline) = 0;

  // Set once the line has gone away under an open port (unplugged, hung up, interrupted); the
  // text says why. A port that never opened is not failed: it is quiet.
  virtual std::optional<std::string> Failure() const = 0;
  // After an interruption: reads wait again, for the few bounded answers that end the session
  // properly (an open transfer, the power-off).
  virtual void AllowClosingExchange() {}
};

}  // namespace qf
