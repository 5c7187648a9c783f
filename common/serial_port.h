// A serial port through the POSIX terminal interface: raw 8-bit line at a chosen speed, held
// exclusively while open, DTR and RTS raised. What goes wrong is kept as facts (the step and
// errno) with a standard wording, so that a program can word it its own way.
#pragma once

#include <termios.h>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/unique_fd.h"

namespace qf {

struct LineSettings {
  int Baud = 9600;
  bool TwoStopBits = false;
  // Put the settings found at open back at close, with HUPCL cleared, so that closing does not
  // reset an Arduino once more. Without it the line stays as set up and HUPCL as found.
  bool RestoreAtClose = true;
  // How long a write may make no progress before the line counts as dead.
  std::chrono::milliseconds WriteStall{5000};
};

// Where a port failed. Opening: kSpeed to kCheck; an open line: the rest.
enum class PortStep {
  kSpeed,      // no termios constant for the baud rate
  kOpen,       // open(2)
  kTerminal,   // tcgetattr: not a terminal
  kLock,       // flock
  kExclusive,  // TIOCEXCL
  kSetUp,      // tcsetattr
  kCheck,      // the line did not take the settings
  kRead,
  kHungUp,  // readable, yet nothing to read
  kWrite,
  kWriteStalled,
  kWait,         // poll
  kCount,        // FIONREAD
  kInterrupted,  // the stop flag was raised
};

struct PortProblem {
  PortStep Step;
  int Error = 0;     // errno, where the system gave one
  std::string Text;  // the standard wording, for the user
};

struct BaudRate {
  int Baud;
  speed_t Constant;
};
// Every speed the port can be set to, slowest first; the one list that options offering a
// speed take theirs from.
std::span<const BaudRate> BaudRates();
// The termios constant for a speed in baud; nothing for a speed the port cannot be set to.
std::optional<speed_t> BaudConstant(int baud);

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens and sets up the line. On failure the port stays closed (writes do nothing, reads
  // find nothing) and the result says why (no such device, permission with the dialout hint,
  // busy, not a tty).
  std::optional<PortProblem> Open(const std::string& path, const LineSettings& settings);
  bool IsOpen() const { return fd_.Valid(); }
  void Close();

  // Sends all bytes; false when the line refused them (see Failure()).
  bool Write(std::string_view bytes);
  bool Write(std::span<const std::uint8_t> bytes) {
    return Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // The next byte, waiting at most `timeout`; nothing when none came, the line failed or the
  // stop flag was raised.
  std::optional<std::uint8_t> ReadByte(std::chrono::milliseconds timeout);
  // Waits until a byte can be read or the time-out has passed; true if one can.
  bool WaitForInput(std::chrono::milliseconds timeout);
  // Bytes received and not read yet.
  std::size_t Pending();
  // Drops what was received and not read yet.
  void DiscardInput();
  // Drops unread input and unsent output.
  void Purge();

  // A flag a signal handler raises: reads end at once and find nothing, while writes still go
  // out, so that a last command (a power-off) can be sent on the way out. Install the handler
  // without SA_RESTART so that a blocked poll() returns.
  void SetStopFlag(const volatile std::sig_atomic_t* flag) { stopFlag_ = flag; }

  // Why the line stopped working under an open port (hung up, interrupted); empty while fine.
  // A port that never opened has not failed: it is quiet.
  std::optional<PortProblem> Failure() const;

 private:
  bool Interrupted() const { return stopFlag_ != nullptr && *stopFlag_ != 0; }
  void Fail(PortStep step, int error);
  // Reads what the line holds into the buffer, waiting up to the time-out; false if nothing.
  bool Fill(std::chrono::milliseconds timeout);
  void Drop(int queue);

  UniqueFd fd_;
  LineSettings settings_;
  struct termios saved_ {};
  std::optional<PortProblem> failure_;
  const volatile std::sig_atomic_t* stopFlag_ = nullptr;
  // Bytes read from the line but not taken yet, so that a long answer does not cost one
  // system call per character.
  std::uint8_t buffer_[512] = {};
  std::size_t bufferStart_ = 0;
  std::size_t bufferEnd_ = 0;
};

}  // namespace qf
