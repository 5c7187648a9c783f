/*
 * Opens a raw pseudo-terminal pair and moves bytes through the master without blocking. Opens and
 * closes of the slave arrive as queued inotify events, and the holder count changes only when
 * TakeFirstOpens drains them, so Held is as fresh as the last such call.
 */
#include "simuno/pty_port.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace simuno {

PtyPort::PtyPort() {
  master_.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!master_ || grantpt(master_.Get()) != 0 || unlockpt(master_.Get()) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  slavePath_ = ptsname(master_.Get());
  slave_.Reset(open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_) {
    throw std::runtime_error("cannot open " + slavePath_);
  }
  termios settings{};
  tcgetattr(slave_.Get(), &settings);
  // Without raw mode the line discipline would echo the bench's output back to the master and
  // translate line endings.
  cfmakeraw(&settings);
  cfsetspeed(&settings, B115200);
  settings.c_cflag |= CSTOPB | CLOCAL;
  tcsetattr(slave_.Get(), TCSANOW, &settings);
  // Watched only now, so the bench's own open is not taken for a program's.
  watch_.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!watch_ || inotify_add_watch(watch_.Get(), slavePath_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    throw std::runtime_error("cannot watch " + slavePath_);
  }
}

bool PtyPort::TakeFirstOpens() {
  alignas(inotify_event) char events[1024];
  bool firstOpen = false;
  ssize_t count;
  while ((count = ::read(watch_.Get(), events, sizeof events)) > 0) {
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->mask & IN_OPEN) {
        // Tested before the increment: open, close, open in one batch takes the count 0, 1, 0, 1
        // and still returns true.
        firstOpen = firstOpen || holders_ == 0;
        ++holders_;
      } else if ((event->mask & IN_CLOSE) && holders_ > 0 && --holders_ == 0) {
        ioctl(slave_.Get(), TIOCNXCL);
      }
      // Records vary in length: a header plus len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return firstOpen;
}

std::size_t PtyPort::Read(std::uint8_t* buffer, std::size_t size) {
  const ssize_t count = ::read(master_.Get(), buffer, size);
  // A failed read, including EAGAIN on an empty queue, also comes back as 0.
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::size_t PtyPort::Write(const std::uint8_t* data, std::size_t size) {
  const ssize_t count = ::write(master_.Get(), data, size);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// What the master wrote waits in the slave's input queue, hence TCIFLUSH on the slave.
void PtyPort::DiscardUnreadOutput() { tcflush(slave_.Get(), TCIFLUSH); }

}  // namespace simuno
