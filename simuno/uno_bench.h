// One run of the bench: the simulated Uno, its target model and its pty, driven until a
// stop request, the time limit or a firmware crash.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "simuno/bench_options.h"
#include "simuno/pty_port.h"
#include "simuno/sim_uno.h"
#include "simuno/target_model.h"
#include "simuno/wall_clock_throttle.h"

namespace simuno {

enum class BenchEnd { Stopped = 0, TimeLimit = 3, FirmwareCrashed = 4 };

class UnoBench {
 public:
  // Loads the firmware and opens the pty; throws std::runtime_error when it cannot.
  explicit UnoBench(const BenchOptions& options);

  const std::string& PortPath() const { return pty_.SlavePath(); }
  // Runs until stopRequested becomes non-zero, the time limit passes or the firmware crashes.
  BenchEnd Run(const volatile std::sig_atomic_t& stopRequested);
  // Dumps the model's memories (with --dump) and prints the timing summary on stderr.
  void Finish();

 private:
  void WatchPeer();
  void ExchangeWithHost();

  BenchOptions options_;
  SimUno uno_;
  std::unique_ptr<TargetModel> model_;
  PtyPort pty_;
  WallClockThrottle throttle_;
  std::deque<std::uint8_t> toUno_;
  std::deque<std::uint8_t> toHost_;
};

}  // namespace simuno
