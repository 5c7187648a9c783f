// Keeps simulated time in step with the wall clock, and measures how well it managed.
//
// simavr runs as fast as the host allows (several times real time on this class of machine),
// which would make every baud rate and target delay meaningless to a program on the other
// end of the pty. The bench calls Pace() often; it sleeps whenever the simulation is ahead.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace simuno {

class WallClockThrottle {
 public:
  // speed: simulated seconds per wall second (1.0 = real time); 0 runs flat out.
  WallClockThrottle(double cpuHz, double speed);

  // Sleeps while the simulation at cycle is more than a millisecond ahead of its schedule.
  void Pace(std::uint64_t cycle);
  // Takes in how far the simulation at cycle lags its schedule, without sleeping; the bench
  // calls it at the end, so a stall right before a stop still counts.
  void NoteLag(std::uint64_t cycle);
  // Wall seconds since construction.
  double WallSeconds() const;
  // "sim 12.000 s, wall 12.004 s, speed ratio 0.9997, behind by at most 3 ms, cpu 2.41 s (20.1 %)"
  std::string Summary(std::uint64_t cycle) const;

 private:
  using Clock = std::chrono::steady_clock;
  // Wall seconds from the start at which the simulation should reach cycle.
  double Due(std::uint64_t cycle) const;

  double cpuHz_;
  double speed_;
  Clock::time_point start_;
  double mostBehind_ = 0;  // wall seconds the simulation lagged its schedule, at worst
};

// CPU seconds (user + system) this process has used.
double ProcessCpuSeconds();

}  // namespace simuno
