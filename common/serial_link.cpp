#include "common/serial_link.h"

#include <time.h>

#include <cerrno>

namespace qf {
namespace {

// A sleep ends this long before its deadline and the rest is spun on the clock: a sleep wakes
// up some tens of microseconds late, and every pause of a paced write would be that much
// longer (hexmulen pauses 8192 times for an AT89S52). A wake-up later than this still
// lengthens its pause.
constexpr auto kSpinMargin = std::chrono::microseconds(200);

struct timespec ToTimespec(ByteLink::Clock::time_point point) {
  const auto since = point.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(seconds.count());
  ts.tv_nsec = static_cast<long>(nanos.count());
  return ts;
}

}  // namespace

std::optional<std::string> SerialLink::Failure() const {
  if (const auto problem = port_.Failure()) return Say(*problem);
  return std::nullopt;
}

void SerialLink::SleepUntil(Clock::time_point deadline) {
  const struct timespec wake = ToTimespec(deadline - kSpinMargin);
  if (Now() < deadline - kSpinMargin) {
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
  while (Now() < deadline) {
  }
}

}  // namespace qf
