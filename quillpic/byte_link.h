// The few operations the programmer protocol needs from a serial line and a clock. The real one
// wraps the serial port; tests plug in a scripted one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillpic {

class ByteLink {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~ByteLink() = default;

  // Sends all bytes; false when the line refused them.
  virtual bool Send(std::string_view bytes) = 0;
  // The next received byte, waiting at most `timeout`; nothing if none came.
  virtual std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout) = 0;
  // Drops received bytes not taken yet.
  virtual void DiscardInput() = 0;
  virtual Clock::time_point Now() = 0;
  // Why the line stopped working (hung up, interrupted); empty while it works.
  virtual std::optional<std::string> Failure() const = 0;
  // After an interruption: reads wait again, for the few bounded answers that end the
  // session properly (an open transfer, the power-off).
  virtual void AllowClosingExchange() {}
};

}  // namespace quillpic
