// The bench's end of the simulated Uno's serial port: a pseudo-terminal pair of its own.
//
// A pty has no DTR line, so a program opening the port cannot pulse the Uno's reset the way
// the USB serial chip does. The bench watches the slave device with inotify instead: every
// open of it is an event, even when a program closes and reopens the port at once. The bench
// keeps a slave descriptor of its own, so the master never sees a hang-up (reads would fail
// with EIO) and stale output can be flushed before a new program reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/unique_fd.h"

namespace simuno {

class PtyPort {
 public:
  // Opens the pair (throws std::runtime_error on failure) and leaves the slave in raw mode.
  PtyPort();

  const std::string& SlavePath() const { return slavePath_; }

  // True if some program opened the port since the last call.
  bool TakeOpenEvents();
  // Reads what the peer sent, up to size bytes; 0 when there is nothing.
  std::size_t Read(std::uint8_t* buffer, std::size_t size);
  // Writes as much as fits without blocking; returns the count written.
  std::size_t Write(const std::uint8_t* data, std::size_t size);
  // Throws away output nobody has read yet, so a new program does not see it.
  void DiscardUnreadOutput();

 private:
  qf::UniqueFd master_;
  qf::UniqueFd slave_;
  qf::UniqueFd watch_;
  std::string slavePath_;
};

}  // namespace simuno
