// The few operations the adapter protocol needs from a serial line and a
// clock. The real one is PortLink; tests plug in a scripted one with a
// virtual clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace hexmulen {

class Link {
 public:
  using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC on Linux

  virtual ~Link() = default;

  // Sends the bytes back to back, in one write where the line takes them.
  virtual void Send(std::span<const std::uint8_t> bytes) = 0;
  // Next received byte, waiting at most the time-out; nothing if none came.
  virtual std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout) = 0;
  // Received bytes not taken yet.
  virtual std::size_t Pending() = 0;
  // Waits until a byte is pending or the time-out has passed; true if pending.
  virtual bool WaitForInput(std::chrono::milliseconds timeout) = 0;
  // Discards unread input and unsent output.
  virtual void Purge() = 0;

  virtual Clock::time_point Now() = 0;
  // Returns at the deadline or after it, never before.
  virtual void SleepUntil(Clock::time_point deadline) = 0;

  // Set once the line has gone away under an open port (unplugged adapter);
  // the text says why. A port that never opened is not failed: it is quiet.
  virtual std::optional<std::string> Failure() const = 0;
};

}  // namespace hexmulen
