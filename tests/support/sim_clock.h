// A bench's simulated time, read from the clock file it publishes (simuno --clock-file), so a
// test's time-outs count simulated time: a busy host slows the bench and the test alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace qf::test {

class SimClock {
 public:
  // Maps the file; Valid() is false when it cannot.
  explicit SimClock(const std::string& path);
  ~SimClock();
  SimClock(const SimClock&) = delete;
  SimClock& operator=(const SimClock&) = delete;

  bool Valid() const { return cycle_ != nullptr; }
  // Simulated time since the bench started (zero when not Valid()).
  std::chrono::microseconds Now() const;

 private:
  const std::uint64_t* cycle_ = nullptr;
};

// A time-out in simulated time when a valid clock is given, else in wall time. Should the
// bench stop running, wall time ends it too: ten times the time-out plus ten seconds.
class Deadline {
 public:
  Deadline(const SimClock* clock, std::chrono::milliseconds timeout);
  bool Passed() const;
  // How long to sleep or poll before looking again.
  std::chrono::milliseconds NextWait() const;

 private:
  using Wall = std::chrono::steady_clock;
  const SimClock* clock_;
  std::chrono::microseconds simEnd_{};
  Wall::time_point wallEnd_;
};

}  // namespace qf::test
