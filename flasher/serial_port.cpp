#include "flasher/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hexmulen {
namespace {

std::string OpenProblem(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "the device does not exist (is the adapter plugged in, and is this its port?)";
    case EACCES:
    case EPERM:
      return "permission denied; add your user to the dialout group "
             "(sudo usermod -aG dialout $USER) and log in again";
    case EBUSY:
      return "the port is busy: another program holds it exclusively";
    case ENAMETOOLONG:
      return "the path is too long";
    default:
      return std::strerror(error);
  }
}

struct timespec ToTimespec(Link::Clock::time_point point) {
  const auto since = point.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  struct timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds.count());
  ts.tv_nsec = static_cast<long>(nanos.count());
  return ts;
}

// A sleep ends this long before its deadline and the rest is spun on the clock: a sleep wakes
// up some tens of microseconds late, and every pause of a write would be that much longer
// (8192 of them for an AT89S52). A wake-up later than this still lengthens its pause.
constexpr auto kSpinMargin = std::chrono::microseconds(200);

int PollMs(std::chrono::milliseconds timeout) {
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
}

}  // namespace

SerialPort::~SerialPort() {
  Close();
}

std::optional<std::string> SerialPort::Open(const std::string& path) {
  Close();
  failure_.reset();
  qf::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return OpenProblem(errno);

  // TIOCEXCL keeps later opens out (except root's); the advisory lock also
  // stops a second flasher run by root.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return "the port is busy: another program is using it";
    return std::strerror(errno);
  }
  struct termios tio{};
  if (::tcgetattr(fd.Get(), &tio) != 0) {
    return errno == ENOTTY ? "it is not a serial port" : std::strerror(errno);
  }
  if (::ioctl(fd.Get(), TIOCEXCL) != 0) return std::strerror(errno);

  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
  tio.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, B115200);
  ::cfsetospeed(&tio, B115200);
  if (::tcsetattr(fd.Get(), TCSANOW, &tio) != 0) {
    const int error = errno;
    ::ioctl(fd.Get(), TIOCNXCL);
    return std::string("cannot set up the line: ") + std::strerror(error);
  }
  // tcsetattr succeeds when any one setting took; check the ones that matter.
  struct termios now{};
  if (::tcgetattr(fd.Get(), &now) != 0 || ::cfgetospeed(&now) != B115200 ||
      (now.c_cflag & CSIZE) != CS8 || (now.c_cflag & CSTOPB) == 0 || (now.c_cflag & PARENB) != 0) {
    ::ioctl(fd.Get(), TIOCNXCL);
    return "the port does not accept 115200 baud, 8 data bits, no parity, 2 stop bits";
  }

  // Raise DTR and RTS. A pseudo-terminal has no modem lines and refuses
  // this; nothing depends on it there.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd.Get(), TIOCMBIS, &lines);

  ::tcflush(fd.Get(), TCIOFLUSH);
  fd_ = std::move(fd);
  // The default timer slack lets a sleep end up to 50 us late; the pauses are timed finer.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  return std::nullopt;
}

void SerialPort::Close() {
  if (!fd_.Valid()) return;
  // The exclusive flag outlives this descriptor when another one keeps the
  // terminal open (a pseudo-terminal's other side, for one); clear it.
  ::ioctl(fd_.Get(), TIOCNXCL);
  fd_.Reset();
  bufferStart_ = bufferEnd_ = 0;
}

void SerialPort::Fail(const std::string& why) {
  if (!failure_) failure_ = why;
}

void SerialPort::Send(std::span<const std::uint8_t> bytes) {
  if (!fd_.Valid() || failure_) return;
  for (int tries = 0; tries < 1000; ++tries) {
    const ssize_t written = ::write(fd_.Get(), bytes.data(), bytes.size());
    if (written > 0) bytes = bytes.subspan(static_cast<std::size_t>(written));
    if (bytes.empty()) return;
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) {
      Fail(std::strerror(errno));
      return;
    }
    // Output queue full: wait for room, but not for ever.
    struct pollfd pfd{fd_.Get(), POLLOUT, 0};
    ::poll(&pfd, 1, 1);
  }
  Fail("the line does not take output");
}

bool SerialPort::Fill(std::chrono::milliseconds timeout) {
  if (!fd_.Valid() || failure_) return false;
  const auto deadline = Now() + timeout;
  bool pollSaidReady = false;
  while (true) {
    const ssize_t got = ::read(fd_.Get(), buffer_.data(), buffer_.size());
    if (got > 0) {
      bufferStart_ = 0;
      bufferEnd_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
      Fail(std::strerror(errno));
      return false;
    }
    // Readable but nothing to read: the other end is gone.
    if (got == 0 && pollSaidReady) {
      Fail("the line was hung up");
      return false;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
    if (left.count() <= 0) return false;
    // poll, not the terminal's VTIME: VTIME counts in tenths of a second.
    struct pollfd pfd{fd_.Get(), POLLIN, 0};
    const int ready = ::poll(&pfd, 1, PollMs(left));
    if (ready < 0 && errno != EINTR) {
      Fail(std::strerror(errno));
      return false;
    }
    pollSaidReady = ready > 0 && pfd.revents != 0;
  }
}

std::optional<std::uint8_t> SerialPort::Receive(std::chrono::milliseconds timeout) {
  if (bufferStart_ == bufferEnd_ && !Fill(timeout)) return std::nullopt;
  return buffer_[bufferStart_++];
}

std::size_t SerialPort::Pending() {
  std::size_t pending = bufferEnd_ - bufferStart_;
  if (!fd_.Valid() || failure_) return pending;
  int queued = 0;
  if (::ioctl(fd_.Get(), FIONREAD, &queued) != 0) {
    Fail(std::strerror(errno));
    return pending;
  }
  return pending + static_cast<std::size_t>(queued);
}

bool SerialPort::WaitForInput(std::chrono::milliseconds timeout) {
  if (bufferStart_ != bufferEnd_) return true;
  return Fill(timeout);
}

void SerialPort::Purge() {
  bufferStart_ = bufferEnd_ = 0;
  if (fd_.Valid()) ::tcflush(fd_.Get(), TCIOFLUSH);
}

Link::Clock::time_point SerialPort::Now() {
  return Clock::now();
}

void SerialPort::SleepUntil(Clock::time_point deadline) {
  const struct timespec wake = ToTimespec(deadline - kSpinMargin);
  if (Now() < deadline - kSpinMargin) {
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
  while (Now() < deadline) {
  }
}

}  // namespace hexmulen
