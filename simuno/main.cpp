// simuno: a simulated Arduino Uno with a target chip on its programmer shield.
//
// Prints "PTY <path>" once its serial port is ready, runs the firmware in real time, restarts
// it whenever a program opens the port, and ends on SIGTERM/SIGINT (exit 0), at the time
// limit (exit 3) or when the firmware crashes (exit 4), writing the model's memories first.
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_options.h"
#include "pty_port.h"
#include "sim_uno.h"
#include "target_factory.h"
#include "wall_clock_throttle.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

// One character at 115200 baud with a start bit, 8 data bits and 2 stop bits.
constexpr std::uint64_t kCharCycles = static_cast<std::uint64_t>(simuno::SimUno::kClockHz * 11 / 115200);
// The UART input is fed every 50 us of simulated time. The pty and the wall clock are
// looked at every millisecond: often enough for the host's 1 ms receive time-outs, and
// system calls at that rate cost little next to the simulation itself.
constexpr std::uint64_t kServiceCycles = 800;
constexpr std::uint64_t kHostServiceCycles = 16000;
constexpr std::size_t kMaxQueuedOutput = 1 << 16;

enum ExitCode { kStopped = 0, kUsage = 1, kCannotStart = 2, kTimeLimit = 3, kFirmwareCrashed = 4 };

class Bench {
 public:
  Bench(const simuno::BenchOptions& options)
      : options_(options),
        uno_(options.firmware),
        model_(simuno::makeTargetModel(options.target)),
        throttle_(simuno::SimUno::kClockHz, options.speed) {
    uno_.attachTarget(model_.get());
    uno_.onUartOutput([this](std::uint8_t byte) {
      if (toHost_.size() < kMaxQueuedOutput) {  // nobody reading: the rest is lost, as on a wire
        toHost_.push_back(byte);
      }
    });
  }

  const std::string& portPath() const { return pty_.slavePath(); }

  ExitCode run() {
    std::uint64_t nextService = 0;
    std::uint64_t nextHostService = 0;
    std::uint64_t nextCharIn = 0;
    for (;;) {
      if (!uno_.step()) {
        std::cerr << "simuno: firmware " << (uno_.crashed() ? "crashed" : "stopped") << '\n';
        return kFirmwareCrashed;
      }
      const std::uint64_t now = uno_.cycle();
      if (now < nextService) {
        continue;
      }
      nextService = now + kServiceCycles;
      if (stopRequested) {
        return kStopped;
      }
      if (now >= nextHostService) {
        nextHostService = now + kHostServiceCycles;
        watchPeer();
        exchangeWithHost();
        throttle_.pace(now);
        if (throttle_.wallSeconds() > options_.maxSeconds) {
          std::cerr << "simuno: time limit of " << options_.maxSeconds << " s reached\n";
          return kTimeLimit;
        }
      }
      if (!toUno_.empty() && now >= nextCharIn && uno_.uartAcceptsInput()) {
        uno_.uartInput(toUno_.front());
        toUno_.pop_front();
        nextCharIn = now + kCharCycles;  // no faster than the wire carries them
      }
    }
  }

  void finish() {
    if (model_ && !options_.dumpDir.empty()) {
      std::error_code error;
      std::filesystem::create_directories(options_.dumpDir, error);
      if (!model_->dumpMemories(options_.dumpDir)) {
        std::cerr << "simuno: cannot write the target's memories to " << options_.dumpDir << '\n';
      }
    }
    std::cerr << "simuno: " << throttle_.summary(uno_.cycle()) << '\n';
  }

 private:
  // A program opening the port restarts the Uno, as the DTR pulse does on the real board.
  void watchPeer() {
    if (pty_.takeOpenEvents()) {
      pty_.discardUnreadOutput();
      toUno_.clear();
      toHost_.clear();
      uno_.reset();
    }
  }

  void exchangeWithHost() {
    std::uint8_t buffer[256];
    if (toUno_.size() < sizeof buffer) {
      const std::size_t count = pty_.read(buffer, sizeof buffer);
      toUno_.insert(toUno_.end(), buffer, buffer + count);
    }
    if (!toHost_.empty()) {
      std::size_t count = 0;
      for (; count < toHost_.size() && count < sizeof buffer; ++count) {
        buffer[count] = toHost_[count];
      }
      const std::size_t written = pty_.write(buffer, count);
      toHost_.erase(toHost_.begin(), toHost_.begin() + static_cast<std::ptrdiff_t>(written));
    }
  }

  simuno::BenchOptions options_;
  simuno::SimUno uno_;
  std::unique_ptr<simuno::TargetModel> model_;
  simuno::PtyPort pty_;
  simuno::WallClockThrottle throttle_;
  std::deque<std::uint8_t> toUno_;
  std::deque<std::uint8_t> toHost_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = simuno::parseBenchOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << error;
    return kUsage;
  }
  std::signal(SIGTERM, requestStop);
  std::signal(SIGINT, requestStop);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    Bench bench(*options);
    std::printf("PTY %s\n", bench.portPath().c_str());
    std::fflush(stdout);
    const ExitCode code = bench.run();
    bench.finish();
    return code;
  } catch (const std::exception& e) {
    std::cerr << "simuno: " << e.what() << '\n';
    return kCannotStart;
  }
}
