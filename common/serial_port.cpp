#include "common/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qf {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long a write may make no progress before the line counts as dead.
constexpr milliseconds kWriteStall{5000};

std::string OpenProblem(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return std::string(std::strerror(error)) + " (is the Arduino plugged in, and is this its port?)";
    case EACCES:
    case EPERM:
      return "permission denied; add your user to the dialout group "
             "(sudo usermod -aG dialout $USER) and log in again";
    case EBUSY:
      return "the port is busy: another program holds it exclusively";
    default:
      return std::strerror(error);
  }
}

int PollMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<milliseconds::rep>(left, 0, 60000));
}

}  // namespace

std::optional<speed_t> BaudConstant(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return std::nullopt;
  }
}

SerialPort::~SerialPort() {
  Close();
}

std::optional<std::string> SerialPort::Open(const std::string& path, const LineSettings& settings) {
  Close();
  failure_.reset();
  const auto speed = BaudConstant(settings.baud);
  if (!speed) return "the port cannot be set to " + std::to_string(settings.baud) + " baud";
  // O_NONBLOCK: a port without carrier would otherwise block the open.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return OpenProblem(errno);

  struct termios tio{};
  if (::tcgetattr(fd.Get(), &tio) != 0) {
    return errno == ENOTTY || errno == EINVAL ? "it is not a serial port (not a terminal device)"
                                              : std::strerror(errno);
  }
  // TIOCEXCL keeps later opens out (except root's); the advisory lock also stops a second
  // program run by root.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? "the port is busy: another program is using it" : std::strerror(errno);
  }
  if (::ioctl(fd.Get(), TIOCEXCL) != 0) return std::strerror(errno);
  const struct termios found = tio;

  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | CRTSCTS | HUPCL | CSTOPB);
  tio.c_cflag |= CS8 | CLOCAL | CREAD | (settings.twoStopBits ? CSTOPB : 0);
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, *speed);
  ::cfsetospeed(&tio, *speed);
  auto release = [&fd] { ::ioctl(fd.Get(), TIOCNXCL); };
  if (::tcsetattr(fd.Get(), TCSANOW, &tio) != 0) {
    const int error = errno;
    release();
    return std::string("cannot set up the line: ") + std::strerror(error);
  }
  // tcsetattr succeeds when any one setting took; check the ones that matter.
  struct termios now{};
  if (::tcgetattr(fd.Get(), &now) != 0 || ::cfgetospeed(&now) != *speed || (now.c_cflag & CSIZE) != CS8 ||
      (now.c_cflag & PARENB) != 0 || ((now.c_cflag & CSTOPB) != 0) != settings.twoStopBits) {
    release();
    return "the port does not accept " + std::to_string(settings.baud) + " baud, 8 data bits, no parity";
  }

  // Raise DTR and RTS (an Arduino resets on this). A pseudo-terminal has no modem lines and
  // refuses it; nothing depends on it there.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd.Get(), TIOCMBIS, &lines);

  ::tcflush(fd.Get(), TCIOFLUSH);
  saved_ = found;
  fd_ = std::move(fd);
  return std::nullopt;
}

void SerialPort::Close() {
  if (!fd_.Valid()) return;
  // Let the last command reach the line before the settings change back.
  if (!failure_) ::tcdrain(fd_.Get());
  struct termios restore = saved_;
  restore.c_cflag &= ~HUPCL;
  ::tcsetattr(fd_.Get(), TCSANOW, &restore);
  // The exclusive flag outlives this descriptor when another one keeps the terminal open.
  ::ioctl(fd_.Get(), TIOCNXCL);
  fd_.Reset();
  bufferStart_ = bufferEnd_ = 0;
}

std::optional<std::string> SerialPort::Failure() const {
  if (!failure_ && Interrupted()) return "interrupted";
  return failure_;
}

void SerialPort::Fail(const std::string& why) {
  if (!failure_) failure_ = why;
}

bool SerialPort::Write(std::string_view bytes) {
  if (!fd_.Valid()) return false;
  auto stallEnd = Clock::now() + kWriteStall;
  while (!bytes.empty()) {
    if (failure_) return false;
    const ssize_t put = ::write(fd_.Get(), bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      stallEnd = Clock::now() + kWriteStall;
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) {
      Fail(std::strerror(errno));
      return false;
    }
    if (Clock::now() >= stallEnd) {
      Fail("the line takes no output");
      return false;
    }
    struct pollfd pfd{fd_.Get(), POLLOUT, 0};
    ::poll(&pfd, 1, PollMs(stallEnd));
  }
  return true;
}

std::optional<std::uint8_t> SerialPort::ReadByte(milliseconds timeout) {
  if (bufferStart_ < bufferEnd_) return buffer_[bufferStart_++];
  if (!fd_.Valid()) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  bool pollSaidReady = false;
  while (!failure_ && !Interrupted()) {
    const ssize_t got = ::read(fd_.Get(), buffer_, sizeof buffer_);
    if (got > 0) {
      bufferStart_ = 1;
      bufferEnd_ = static_cast<std::size_t>(got);
      return buffer_[0];
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
      Fail(errno == EIO ? "the line was hung up" : std::strerror(errno));
      return std::nullopt;
    }
    // Readable but nothing to read: the other end is gone.
    if (got == 0 && pollSaidReady) {
      Fail("the line was hung up");
      return std::nullopt;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    // poll, not VTIME: VTIME counts in tenths of a second.
    struct pollfd pfd{fd_.Get(), POLLIN, 0};
    const int ready = ::poll(&pfd, 1, PollMs(deadline));
    if (ready < 0 && errno != EINTR) {
      Fail(std::strerror(errno));
      return std::nullopt;
    }
    pollSaidReady = ready > 0 && pfd.revents != 0;
  }
  return std::nullopt;
}

void SerialPort::DiscardInput() {
  bufferStart_ = bufferEnd_ = 0;
  if (fd_.Valid()) ::tcflush(fd_.Get(), TCIFLUSH);
}

}  // namespace qf
