// The bench's end of the simulated Uno's serial port: a pseudo-terminal pair of its own.
//
// A pty has no DTR line, so a program opening the port cannot pulse the Uno's reset the way
// the USB serial chip does. The bench watches the slave device with inotify instead and
// counts the programs that hold it: an open that finds nobody holding the port is the one
// that raises DTR on the real board; an open refused by the exclusive flag (TIOCEXCL) raises
// no event at all. The bench keeps a slave descriptor of its own, so the master never sees
// a hang-up (reads would fail with EIO) and stale output can be flushed before a new
// program reads it. Because of that descriptor the tty outlives every program, so the port
// clears the exclusive flag itself once the last program has closed it, as a real tty
// forgets it when it is closed for the last time.
//
// inotify merges identical events that are still unread: two programs opening within the
// same service step, with no close in between, are counted as one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/unique_fd.h"
#include "simuno/pty_line_settings.h"

namespace simuno {

class PtyPort {
 public:
  // Opens the pair (throws std::runtime_error on failure) and leaves the slave in raw mode.
  PtyPort();

  const std::string& SlavePath() const { return slavePath_; }

  // Takes in the opens and closes since the last call; true if an open found the port free
  // (at least once: a program may have come and gone within one call).
  bool TakeFirstOpens();
  // True while at least one program holds the port open.
  bool Held() const { return holders_ > 0; }
  // Reads what the peer sent, up to size bytes; 0 when there is nothing.
  std::size_t Read(std::uint8_t* buffer, std::size_t size);
  // Writes as much as fits without blocking; returns the count written.
  std::size_t Write(const std::uint8_t* data, std::size_t size);
  // The speeds and stop bits the program holding the port set (the bench's own 115200 8N2
  // until one does); nothing if they cannot be read.
  std::optional<PtyLineSettings> HostLine() const { return ReadPtyLineSettings(master_.Get()); }
  // Throws away output nobody has read yet, so a new program does not see it.
  void DiscardUnreadOutput();

 private:
  qf::UniqueFd master_;
  qf::UniqueFd slave_;
  qf::UniqueFd watch_;
  std::string slavePath_;
  int holders_ = 0;
};

}  // namespace simuno
