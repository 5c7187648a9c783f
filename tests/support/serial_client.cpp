#include "tests/support/serial_client.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace qf::test {

namespace {

speed_t Speed(unsigned baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 230400:
      return B230400;
    default:
      return B115200;
  }
}

}  // namespace

SerialClient::SerialClient(const std::string& path, const SimClock* clock, SerialLine line)
    : clock_(clock) {
  fd_.Reset(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd_) {
    return;
  }
  termios settings{};
  tcgetattr(fd_.Get(), &settings);
  cfmakeraw(&settings);
  cfsetspeed(&settings, Speed(line.Baud));
  settings.c_cflag |= CLOCAL | CREAD;
  if (line.TwoStopBits) {
    settings.c_cflag |= CSTOPB;
  } else {
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  }
  tcsetattr(fd_.Get(), TCSANOW, &settings);
}

void SerialClient::Send(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = write(fd_.Get(), text.data() + done, text.size() - done);
    if (count <= 0) {
      return;
    }
    done += static_cast<std::size_t>(count);
  }
}

std::string SerialClient::Receive(std::size_t count, std::chrono::milliseconds timeout) {
  const Deadline deadline(clock_, timeout);
  std::string text;
  while (text.size() < count && !deadline.Passed()) {
    pollfd entry{fd_.Get(), POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(deadline.NextWait().count())) <= 0) {
      continue;
    }
    char buffer[256];
    const ssize_t got = read(fd_.Get(), buffer, std::min(sizeof buffer, count - text.size()));
    if (got <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace qf::test
