#include "flasher/port_link.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <cstring>

namespace hexmulen {
namespace {

// The line as the adapter firmware sets its UART. It is left so at close, and HUPCL as found.
// A thousand waits of 1 ms was the flasher's patience with a full output queue; kept.
const qf::LineSettings kAdapterLine{
    .Baud = 115200, .TwoStopBits = true, .RestoreAtClose = false, .WriteStall = std::chrono::milliseconds(1000)};

// A sleep ends this long before its deadline and the rest is spun on the clock: a sleep wakes
// up some tens of microseconds late, and every pause of a write would be that much longer
// (8192 of them for an AT89S52). A wake-up later than this still lengthens its pause.
constexpr auto kSpinMargin = std::chrono::microseconds(200);

struct timespec ToTimespec(Link::Clock::time_point point) {
  const auto since = point.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  struct timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds.count());
  ts.tv_nsec = static_cast<long>(nanos.count());
  return ts;
}

}  // namespace

std::string AdapterPortText(const qf::PortProblem& problem) {
  using qf::PortStep;
  switch (problem.Step) {
    case PortStep::kOpen:
      if (problem.Error == ENOENT || problem.Error == ENODEV || problem.Error == ENXIO) {
        return "the device does not exist (is the adapter plugged in, and is this its port?)";
      }
      if (problem.Error == ENAMETOOLONG) return "the path is too long";
      break;
    case PortStep::kTerminal:
      return problem.Error == ENOTTY ? "it is not a serial port" : std::strerror(problem.Error);
    case PortStep::kRead:
      return std::strerror(problem.Error);
    case PortStep::kWriteStalled:
      return "the line does not take output";
    default:
      break;
  }
  return problem.Text;
}

std::optional<std::string> PortLink::Open(const std::string& path) {
  if (const auto problem = port_.Open(path, kAdapterLine)) return AdapterPortText(*problem);
  // The default timer slack lets a sleep end up to 50 us late; the pauses are timed finer.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  return std::nullopt;
}

std::optional<std::string> PortLink::Failure() const {
  if (const auto problem = port_.Failure()) return AdapterPortText(*problem);
  return std::nullopt;
}

void PortLink::SleepUntil(Clock::time_point deadline) {
  const struct timespec wake = ToTimespec(deadline - kSpinMargin);
  if (Now() < deadline - kSpinMargin) {
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
  while (Now() < deadline) {
  }
}

}  // namespace hexmulen
