/*
 * Turns a cycle counter that another process keeps in a shared file into time, and builds
 * time-outs on it. SimClock maps the counter once and loads it afresh at each Now(); Deadline sets
 * its ends when constructed and compares them with the clocks at each look.
 */
#include "tests/support/sim_clock.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>

#include "common/unique_fd.h"
#include "simuno/isp_core.h"

namespace qf::test {
namespace {

constexpr std::chrono::milliseconds kLookEvery{10};

}  // namespace

SimClock::SimClock(const std::string& path) {
  qf::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    return;
  }
  // The mapping stays valid after the descriptor closes at the end of the constructor.
  void* mapping = mmap(nullptr, sizeof(std::uint64_t), PROT_READ, MAP_SHARED, file.Get(), 0);
  if (mapping != MAP_FAILED) {
    cycle_ = static_cast<const std::uint64_t*>(mapping);
  }
}

SimClock::~SimClock() {
  if (cycle_) {
    munmap(const_cast<std::uint64_t*>(cycle_), sizeof(std::uint64_t));
  }
}

std::chrono::microseconds SimClock::Now() const {
  if (!cycle_) {
    return {};
  }
  const std::uint64_t cycle = std::atomic_ref<std::uint64_t>(*const_cast<std::uint64_t*>(cycle_))
                                  .load(std::memory_order_relaxed);
  return std::chrono::microseconds(
      static_cast<std::int64_t>(static_cast<double>(cycle) / simuno::kUnoClockHz * 1e6));
}

Deadline::Deadline(const SimClock* clock, std::chrono::milliseconds timeout)
    : clock_(clock && clock->Valid() ? clock : nullptr) {
  if (clock_) {
    simEnd_ = clock_->Now() + timeout;
    // A 300 ms time-out gets 13 s of wall time here.
    wallEnd_ = Wall::now() + 10 * timeout + std::chrono::seconds(10);
  } else {
    wallEnd_ = Wall::now() + timeout;
  }
}

bool Deadline::Passed() const {
  return Wall::now() >= wallEnd_ || (clock_ && clock_->Now() >= simEnd_);
}

std::chrono::milliseconds Deadline::NextWait() const {
  const auto wallLeft =
      std::chrono::duration_cast<std::chrono::milliseconds>(wallEnd_ - Wall::now());
  const auto left = std::max(wallLeft, std::chrono::milliseconds(0));
  // Simulated time keeps no fixed pace against wall time, so what is left of it cannot be slept
  // through in one go; short looks notice its end.
  return clock_ ? std::min(left, kLookEvery) : left;
}

}  // namespace qf::test
