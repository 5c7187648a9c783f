#include "pty_port.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace simuno {

PtyPort::PtyPort() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  slavePath_ = ptsname(master_);
  slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    throw std::runtime_error("cannot open " + slavePath_);
  }
  termios settings{};
  tcgetattr(slave_, &settings);
  cfmakeraw(&settings);
  cfsetspeed(&settings, B115200);
  settings.c_cflag |= CSTOPB | CLOCAL;
  tcsetattr(slave_, TCSANOW, &settings);
  // Watched only now, so the bench's own open is not taken for a program's.
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0 || inotify_add_watch(watch_, slavePath_.c_str(), IN_OPEN) < 0) {
    throw std::runtime_error("cannot watch " + slavePath_);
  }
}

PtyPort::~PtyPort() {
  for (int fd : {watch_, slave_, master_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

bool PtyPort::takeOpenEvents() {
  alignas(inotify_event) char events[1024];
  bool opened = false;
  while (::read(watch_, events, sizeof events) > 0) {
    opened = true;  // IN_OPEN is the only event watched
  }
  return opened;
}

std::size_t PtyPort::read(std::uint8_t* buffer, std::size_t size) {
  const ssize_t count = ::read(master_, buffer, size);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::size_t PtyPort::write(const std::uint8_t* data, std::size_t size) {
  const ssize_t count = ::write(master_, data, size);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void PtyPort::discardUnreadOutput() { tcflush(slave_, TCIFLUSH); }

}  // namespace simuno
