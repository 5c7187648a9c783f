// simuno: a simulated Arduino Uno with a target chip on its programmer shield.
//
// Prints "PTY <path>" once its serial port is ready, runs the firmware in real time (with
// --auto-reset restarting it when a program opens the free port), reports the target lines
// on SIGUSR1, and ends on SIGTERM/SIGINT (exit 0), at the time limit (exit 3) or when the
// firmware crashes (exit 4), writing the model's memories first.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "simuno/bench_options.h"
#include "simuno/uno_bench.h"

namespace {

simuno::BenchRequests requests;

void RequestStop(int) { requests.Stop = 1; }

void RequestPinReport(int) { requests.PinReport = 1; }

constexpr int kBadCommandLine = 1;
constexpr int kCannotStart = 2;

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options =
      simuno::ParseBenchOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << error;
    return kBadCommandLine;
  }
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  std::signal(SIGUSR1, RequestPinReport);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    simuno::UnoBench bench(*options);
    std::printf("PTY %s\n", bench.PortPath().c_str());
    std::fflush(stdout);
    const simuno::BenchEnd end = bench.Run(requests);
    bench.Finish();
    return static_cast<int>(end);
  } catch (const std::exception& e) {
    std::cerr << "simuno: " << e.what() << '\n';
    return kCannotStart;
  }
}
