// The bench's end of the simulated Uno's serial port: a pseudo-terminal pair of its own.
//
// A pty has no DTR line, so a program opening the port cannot pulse the Uno's reset the way
// the USB serial chip does. Instead the bench watches the master side: while no program has
// the slave open, polling the master reports POLLHUP; when one opens it, the hang-up clears.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace simuno {

class PtyPort {
 public:
  // Opens the pair (throws std::runtime_error on failure) and leaves the slave in raw mode.
  PtyPort();
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  const std::string& slavePath() const { return slavePath_; }

  // True while some program holds the slave open.
  bool peerOpen() const;
  // Reads what the peer sent, up to size bytes; 0 when there is nothing.
  std::size_t read(std::uint8_t* buffer, std::size_t size);
  // Writes as much as fits without blocking; returns the count written.
  std::size_t write(const std::uint8_t* data, std::size_t size);
  // Throws away everything queued in both directions (a new peer must not see old bytes).
  void discardQueued();

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace simuno
