// The adapter's serial port through the POSIX terminal interface: raw mode,
// 115200 baud, 8 data bits, no parity, two stop bits, no flow control.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "flasher/link.h"
#include "common/unique_fd.h"

namespace hexmulen {

class SerialPort final : public Link {
 public:
  SerialPort() = default;
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the device, holds it exclusively and sets up the line. On failure
  // the port stays closed (sends do nothing, receives find nothing) and the
  // result says why, for the user.
  std::optional<std::string> Open(const std::string& path);
  bool IsOpen() const { return fd_.Valid(); }
  void Close();

  void Send(std::span<const std::uint8_t> bytes) override;
  std::optional<std::uint8_t> Receive(std::chrono::milliseconds timeout) override;
  std::size_t Pending() override;
  bool WaitForInput(std::chrono::milliseconds timeout) override;
  void Purge() override;
  Clock::time_point Now() override;
  void SleepUntil(Clock::time_point deadline) override;
  std::optional<std::string> Failure() const override { return failure_; }

 private:
  // Waits for input up to the time-out and reads what came; false if none.
  bool Fill(std::chrono::milliseconds timeout);
  void Fail(const std::string& why);

  qf::UniqueFd fd_;
  std::optional<std::string> failure_;
  // Bytes read from the line but not taken yet, so that reading the chip does
  // not cost one system call per character.
  std::array<std::uint8_t, 512> buffer_{};
  std::size_t bufferStart_ = 0;
  std::size_t bufferEnd_ = 0;
};

}  // namespace hexmulen
