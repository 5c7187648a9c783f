/*
 * Opens a serial device in raw mode and exchanges bytes with it under a time-out. The constructor
 * sets speed and stop bits once, and Send and Receive work on the descriptor it leaves, so
 * IsOpen() is checked before either.
 */
#include "tests/support/serial_client.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "common/serial_port.h"

namespace qf::test {

SerialClient::SerialClient(const std::string& path, const SimClock* clock, SerialLine line)
    : clock_(clock) {
  // A speed the port cannot take leaves the client closed, so the test says so at once.
  const auto speed = qf::BaudConstant(static_cast<int>(line.Baud));
  if (!speed) {
    return;
  }
  fd_.Reset(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd_) {
    return;
  }
  termios settings{};
  tcgetattr(fd_.Get(), &settings);
  cfmakeraw(&settings);
  cfsetspeed(&settings, *speed);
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
    // A poll that ends empty only goes back to the loop condition: with a simulated clock each
    // wait is at most 10 ms, so a quiet line is polled many times before the deadline.
    if (poll(&entry, 1, static_cast<int>(deadline.NextWait().count())) <= 0) {
      continue;
    }
    char buffer[256];
    // Reading no more than is missing leaves later bytes for the next call: with 300 wanted and
    // 256 in hand, at most 44 are taken.
    const ssize_t got = read(fd_.Get(), buffer, std::min(sizeof buffer, count - text.size()));
    if (got <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace qf::test
