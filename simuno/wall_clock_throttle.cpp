/*
 * Turns a cycle count into the wall time at which it is due, counted from construction, and holds
 * that against a steady clock. Pace sleeps off a lead; Pace and NoteLag both keep the largest lag,
 * which Summary prints beside the speed ratio and CPU use.
 */
#include "simuno/wall_clock_throttle.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace simuno {

WallClockThrottle::WallClockThrottle(double cpuHz, double speed)
    : cpuHz_(cpuHz), speed_(speed), start_(Clock::now()) {}

void WallClockThrottle::Pace(std::uint64_t cycle) {
  // Due divides by speed_, so an unpaced run must leave before it.
  if (speed_ <= 0) {
    return;
  }
  const double ahead = Due(cycle) - WallSeconds();
  // A lead of up to a millisecond takes the other branch, where -ahead is negative and cannot
  // lower mostBehind_.
  if (ahead > 0.001) {
    std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
  } else {
    // A loaded host can hold the simulation back; the peer then sees a slower Uno.
    mostBehind_ = std::max(mostBehind_, -ahead);
  }
}

void WallClockThrottle::NoteLag(std::uint64_t cycle) {
  if (speed_ > 0) {
    mostBehind_ = std::max(mostBehind_, WallSeconds() - Due(cycle));
  }
}

double WallClockThrottle::Due(std::uint64_t cycle) const {
  // At 16 MHz and speed 2, cycle 32,000,000 is simulated second 2, due at wall second 1.
  return static_cast<double>(cycle) / cpuHz_ / speed_;
}

double WallClockThrottle::WallSeconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

std::string WallClockThrottle::Summary(std::uint64_t cycle) const {
  const double simulated = static_cast<double>(cycle) / cpuHz_;
  const double wall = WallSeconds();
  const double cpu = ProcessCpuSeconds();
  char text[200];
  std::snprintf(
      text, sizeof text,
      "sim %.3f s, wall %.3f s, speed ratio %.4f, behind by at most %.0f ms, cpu %.2f s (%.1f %%)",
      simulated, wall, wall > 0 ? simulated / wall : 0.0, speed_ > 0 ? mostBehind_ * 1000 : 0.0,
      cpu, wall > 0 ? 100.0 * cpu / wall : 0.0);
  return text;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace simuno
