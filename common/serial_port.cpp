/*
 * Sets up a terminal device as a raw, non-blocking serial line and moves bytes over it, with waits
 * bounded by deadlines on the steady clock. Open works on a local descriptor and hands it to the
 * object once the line has proved to hold the settings. Input goes from the kernel's queue through
 * Fill into a small buffer, from which ReadByte takes single bytes. Fail stores the first error on
 * an open line; it stays until the next Open and stops both Fill and the write loop. The stop flag
 * ends waiting for input but does not hold back output.
 */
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

// Steps that carry no errno pass 0 and have a fixed text here, so the system's wording for 0 does
// not reach the user.
std::string StandardText(PortStep step, int error, const LineSettings& settings) {
  const std::string system = std::strerror(error);
  switch (step) {
    case PortStep::kSpeed:
      return "the port cannot be set to " + std::to_string(settings.Baud) + " baud";
    case PortStep::kOpen:
      switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
          return system + " (is the Arduino plugged in, and is this its port?)";
        case EACCES:
        case EPERM:
          return "permission denied; add your user to the dialout group "
                 "(sudo usermod -aG dialout $USER) and log in again";
        case EBUSY:
          return "the port is busy: another program holds it exclusively";
        default:
          return system;
      }
    case PortStep::kTerminal:
      return error == ENOTTY || error == EINVAL ? "it is not a serial port (not a terminal device)"
                                                : system;
    case PortStep::kLock:
      return error == EWOULDBLOCK ? "the port is busy: another program is using it" : system;
    case PortStep::kSetUp:
      return "cannot set up the line: " + system;
    case PortStep::kCheck:
      return "the port does not accept " + std::to_string(settings.Baud) +
             " baud, 8 data bits, no parity" + (settings.TwoStopBits ? ", 2 stop bits" : "");
    case PortStep::kRead:
      return error == EIO ? "the line was hung up" : system;
    case PortStep::kHungUp:
      return "the line was hung up";
    case PortStep::kWriteStalled:
      return "the line takes no output";
    case PortStep::kInterrupted:
      return "interrupted";
    // With these steps listed and no default, a compiler can warn when a new PortStep has no case.
    case PortStep::kExclusive:
    case PortStep::kWrite:
    case PortStep::kWait:
    case PortStep::kCount:
      break;
  }
  return system;
}

// Rounds up, so 0.3 ms left gives 1 and not 0, which would make the caller's loop spin until the
// deadline. A passed deadline gives 0. The cap keeps the value within int; a 90 s wait polls for
// 60 s, and the caller's loop then polls for the rest.
int PollMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<milliseconds::rep>(left, 0, 60000));
}

}  // namespace

std::span<const BaudRate> BaudRates() {
  static constexpr BaudRate kRates[] = {
      {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
      {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
  };
  return kRates;
}

// Needs an exact match: 9600 gives B9600, while 14400 gives nothing and makes Open fail before it
// touches the device.
std::optional<speed_t> BaudConstant(int baud) {
  const auto rates = BaudRates();
  const auto rate =
      std::find_if(rates.begin(), rates.end(), [&](const BaudRate& r) { return r.Baud == baud; });
  if (rate == rates.end()) return std::nullopt;
  return rate->Constant;
}

SerialPort::~SerialPort() { Close(); }

std::optional<PortProblem> SerialPort::Open(const std::string& path, const LineSettings& settings) {
  // Lets go of a port already held first; otherwise reopening the same path would run into this
  // object's own lock.
  Close();
  failure_.reset();
  const auto problem = [&settings](PortStep step, int error) {
    return PortProblem{step, error, StandardText(step, error, settings)};
  };
  const auto speed = BaudConstant(settings.Baud);
  if (!speed) return problem(PortStep::kSpeed, 0);
  // O_NONBLOCK: a port without carrier would otherwise block the open.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return problem(PortStep::kOpen, errno);

  struct termios tio {};
  if (::tcgetattr(fd.Get(), &tio) != 0) return problem(PortStep::kTerminal, errno);
  // TIOCEXCL keeps later opens out (except root's); the advisory lock also stops a second
  // program run by root. Taken after the terminal check, so that a file that is no port (say
  // /dev/null, which parallel runs may share) is called that and never "busy".
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return problem(PortStep::kLock, errno);
  if (::ioctl(fd.Get(), TIOCEXCL) != 0) return problem(PortStep::kExclusive, errno);
  // Copied before the changes below, so that Close can put back what was found.
  const struct termios found = tio;

  ::cfmakeraw(&tio);
  // Clears the stop-bit flag too, or two stop bits left by an earlier user would survive a request
  // for one.
  tio.c_cflag &= ~(CSIZE | PARENB | CRTSCTS | CSTOPB);
  // Cleared already here, so that DTR also stays up if the process ends without reaching Close.
  if (settings.RestoreAtClose) tio.c_cflag &= ~HUPCL;
  tio.c_cflag |= CS8 | CLOCAL | CREAD | (settings.TwoStopBits ? CSTOPB : 0);
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With both at 0 a read returns at once even when the queue is empty; Fill does the waiting.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, *speed);
  ::cfsetospeed(&tio, *speed);
  auto release = [&fd] { ::ioctl(fd.Get(), TIOCNXCL); };
  if (::tcsetattr(fd.Get(), TCSANOW, &tio) != 0) {
    // Saved before release(), whose ioctl may overwrite errno.
    const int error = errno;
    release();
    return problem(PortStep::kSetUp, error);
  }
  // tcsetattr succeeds when any one setting took; check the ones that matter.
  struct termios now {};
  if (::tcgetattr(fd.Get(), &now) != 0 || ::cfgetospeed(&now) != *speed ||
      (now.c_cflag & CSIZE) != CS8 || (now.c_cflag & PARENB) != 0 ||
      ((now.c_cflag & CSTOPB) != 0) != settings.TwoStopBits) {
    release();
    return problem(PortStep::kCheck, 0);
  }

  // Raise DTR and RTS (an Arduino resets on this). A pseudo-terminal has no modem lines and
  // refuses it; nothing depends on it there.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd.Get(), TIOCMBIS, &lines);

  ::tcflush(fd.Get(), TCIOFLUSH);
  // Members change from here on, when nothing can fail any more; an earlier return closes the
  // local descriptor and leaves the port closed.
  saved_ = found;
  settings_ = settings;
  fd_ = std::move(fd);
  return std::nullopt;
}

// The order matters: drain, restore the settings, give up exclusive use, then close, since the
// first three need the descriptor. A stored failure is kept, so Failure() can still be asked
// afterwards.
void SerialPort::Close() {
  if (!fd_.Valid()) return;
  if (settings_.RestoreAtClose) {
    // Let the last command reach the line before the settings change back.
    if (!failure_) ::tcdrain(fd_.Get());
    struct termios restore = saved_;
    restore.c_cflag &= ~HUPCL;
    ::tcsetattr(fd_.Get(), TCSANOW, &restore);
  }
  // The exclusive flag outlives this descriptor when another one keeps the terminal open (a
  // pseudo-terminal's other side, for one).
  ::ioctl(fd_.Get(), TIOCNXCL);
  fd_.Reset();
  bufferStart_ = bufferEnd_ = 0;
}

// An interruption is worked out from the flag at each call and not stored, so it disappears when
// the flag is lowered or detached. A stored failure goes before it.
std::optional<PortProblem> SerialPort::Failure() const {
  if (!failure_ && Interrupted()) return PortProblem{PortStep::kInterrupted, 0, "interrupted"};
  return failure_;
}

void SerialPort::Fail(PortStep step, int error) {
  // Keeps the first problem, as later ones are often just its consequences.
  if (!failure_) failure_ = PortProblem{step, error, StandardText(step, error, settings_)};
}

// The stop flag is not looked at here. When this returns false, part of the bytes may already have
// gone out.
bool SerialPort::Write(std::string_view bytes) {
  if (!fd_.Valid()) return false;
  auto stallEnd = Clock::now() + settings_.WriteStall;
  while (!bytes.empty()) {
    if (failure_) return false;
    const ssize_t put = ::write(fd_.Get(), bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      // Progress renews the limit: if 60 of 100 bytes are taken, the other 40 get a full
      // WriteStall again, so a slow line may take longer in total.
      stallEnd = Clock::now() + settings_.WriteStall;
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) {
      Fail(PortStep::kWrite, errno);
      return false;
    }
    if (Clock::now() >= stallEnd) {
      Fail(PortStep::kWriteStalled, 0);
      return false;
    }
    // Output queue full: wait for room, but not for ever.
    struct pollfd pfd {
      fd_.Get(), POLLOUT, 0
    };
    ::poll(&pfd, 1, PollMs(stallEnd));
  }
  return true;
}

// Overwrites the buffer from its start, so it may be called only when the buffer is empty;
// ReadByte and WaitForInput check that first.
bool SerialPort::Fill(milliseconds timeout) {
  if (!fd_.Valid()) return false;
  const auto deadline = Clock::now() + timeout;
  bool pollSaidReady = false;
  while (!failure_ && !Interrupted()) {
    // Reading comes before the deadline check, so a time-out of 0 still picks up bytes that have
    // already arrived.
    const ssize_t got = ::read(fd_.Get(), buffer_, sizeof buffer_);
    if (got > 0) {
      bufferStart_ = 0;
      bufferEnd_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
      Fail(PortStep::kRead, errno);
      return false;
    }
    // Readable but nothing to read: the other end is gone.
    if (got == 0 && pollSaidReady) {
      Fail(PortStep::kHungUp, 0);
      return false;
    }
    if (Clock::now() >= deadline) return false;
    // poll, not VTIME: VTIME counts in tenths of a second.
    struct pollfd pfd {
      fd_.Get(), POLLIN, 0
    };
    const int ready = ::poll(&pfd, 1, PollMs(deadline));
    if (ready < 0 && errno != EINTR) {
      Fail(PortStep::kWait, errno);
      return false;
    }
    // Any event counts, including a hang-up or error without POLLIN; the next read finds out which
    // it was. After a signal this is false, and the loop condition checks the stop flag.
    pollSaidReady = ready > 0 && pfd.revents != 0;
  }
  return false;
}

std::optional<std::uint8_t> SerialPort::ReadByte(milliseconds timeout) {
  if (bufferStart_ == bufferEnd_ && !Fill(timeout)) return std::nullopt;
  return buffer_[bufferStart_++];
}

bool SerialPort::WaitForInput(milliseconds timeout) {
  return bufferStart_ != bufferEnd_ || Fill(timeout);
}

// Adds the kernel's queue to our buffer: with 100 bytes buffered, 3 of them taken, and 20 queued,
// the result is 117. After a failure only the buffered bytes count.
std::size_t SerialPort::Pending() {
  const std::size_t pending = bufferEnd_ - bufferStart_;
  if (!fd_.Valid() || failure_) return pending;
  int queued = 0;
  if (::ioctl(fd_.Get(), FIONREAD, &queued) != 0) {
    Fail(PortStep::kCount, errno);
    return pending;
  }
  return pending + static_cast<std::size_t>(queued);
}

// Our buffer must be emptied as well, since tcflush cannot reach bytes that have already left the
// kernel.
void SerialPort::Drop(int queue) {
  bufferStart_ = bufferEnd_ = 0;
  if (fd_.Valid()) ::tcflush(fd_.Get(), queue);
}

void SerialPort::DiscardInput() { Drop(TCIFLUSH); }

void SerialPort::Purge() { Drop(TCIOFLUSH); }

}  // namespace qf
