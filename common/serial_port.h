// A serial port through the POSIX terminal interface: raw 8-bit line at a chosen speed, held
// exclusively while open, DTR and RTS raised, the settings found at open put back at close
// (with HUPCL cleared, so that closing does not reset an Arduino once more).
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

#include "common/unique_fd.h"

namespace qf {

struct LineSettings {
  int baud = 9600;
  bool twoStopBits = false;
};

// The termios constant for a speed in baud; nothing for a speed the port cannot be set to.
std::optional<speed_t> BaudConstant(int baud);

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens and sets up the line. On failure the port stays closed and the result says why, in
  // words for the user (no such device, permission with the dialout hint, busy, not a tty).
  std::optional<std::string> Open(const std::string& path, const LineSettings& settings);
  bool IsOpen() const { return fd_.Valid(); }
  void Close();

  // Sends all bytes; false when the line refused them (see Failure()).
  bool Write(std::string_view bytes);
  // The next byte, waiting at most `timeout`; nothing when none came, the line failed or the
  // stop flag was raised.
  std::optional<std::uint8_t> ReadByte(std::chrono::milliseconds timeout);
  // Drops what was received and not read yet.
  void DiscardInput();

  // A flag a signal handler raises: reads end at once and find nothing, while writes still go
  // out, so that a last command (a power-off) can be sent on the way out. Install the handler
  // without SA_RESTART so that a blocked poll() returns.
  void SetStopFlag(const volatile std::sig_atomic_t* flag) { stopFlag_ = flag; }

  // Why the line stopped working under an open port (hung up, interrupted); empty while fine.
  std::optional<std::string> Failure() const;

 private:
  bool Interrupted() const { return stopFlag_ != nullptr && *stopFlag_ != 0; }
  void Fail(const std::string& why);

  UniqueFd fd_;
  struct termios saved_{};
  std::optional<std::string> failure_;
  const volatile std::sig_atomic_t* stopFlag_ = nullptr;
  std::uint8_t buffer_[512] = {};
  std::size_t bufferStart_ = 0;
  std::size_t bufferEnd_ = 0;
};

}  // namespace qf
