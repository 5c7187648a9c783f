#include "pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace simuno {

PtyPort::PtyPort() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  slavePath_ = ptsname(master_);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Open the slave once: the settings stay with the pair, and only after a first close does
  // the master report POLLHUP while nobody holds the slave.
  const int slave = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    throw std::runtime_error("cannot open " + slavePath_);
  }
  termios settings{};
  tcgetattr(slave, &settings);
  cfmakeraw(&settings);
  cfsetspeed(&settings, B115200);
  settings.c_cflag |= CSTOPB | CLOCAL;
  tcsetattr(slave, TCSANOW, &settings);
  close(slave);
}

PtyPort::~PtyPort() {
  if (master_ >= 0) {
    close(master_);
  }
}

bool PtyPort::peerOpen() const {
  pollfd entry{master_, POLLIN, 0};
  if (poll(&entry, 1, 0) < 0) {
    return false;
  }
  return (entry.revents & POLLHUP) == 0;
}

std::size_t PtyPort::read(std::uint8_t* buffer, std::size_t size) {
  const ssize_t count = ::read(master_, buffer, size);
  return count > 0 ? static_cast<std::size_t>(count) : 0;  // EAGAIN, and EIO without a peer
}

std::size_t PtyPort::write(const std::uint8_t* data, std::size_t size) {
  const ssize_t count = ::write(master_, data, size);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void PtyPort::discardQueued() {
  tcflush(master_, TCIOFLUSH);
  std::uint8_t scratch[256];
  while (read(scratch, sizeof scratch) > 0) {
  }
}

}  // namespace simuno
