// A simuno bench run by a test: started with a firmware and a target model, its serial port
// path taken from its "PTY" line, its simulated time read from its clock file, its memory
// dump in a temporary folder of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/sim_clock.h"

namespace qf::test {

// Target line name (D10, D11, ...) to what the Uno does on it: high, low, input or pullup.
using PinStates = std::map<std::string, std::string>;

class BenchProcess {
 public:
  // Starts the bench and waits for its port; the port is empty if it never came. An empty
  // firmware leaves out --fw.
  BenchProcess(const std::string& firmware, const std::string& target, double maxSeconds = 60,
               const std::vector<std::string>& extraArgs = {});
  ~BenchProcess();

  const std::string& Port() const { return port_; }
  const std::string& DumpDir() const { return dumpDir_.Path(); }
  // The bench's simulated time, for SerialClient and Deadline.
  const SimClock* Clock() const { return clock_.get(); }
  // SIGTERM, then the exit status (nullopt if the bench did not end within timeout).
  std::optional<int> Stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  ChildProcess& Process() { return *process_; }

  // Asks the running bench for its pin report (SIGUSR1) and waits for it; empty if none came.
  PinStates RequestPins();
  // The last pin report the bench printed, e.g. the one at its end after Stop().
  PinStates LastPins() const;
  // The bench said the SPI unit turned slave (SS rule) in the output taken in so far.
  bool SawModeFault() {
    return process_->Output().find("simuno: SPI mode fault") != std::string::npos;
  }

  // Files of the dump, read after Stop().
  std::vector<std::uint8_t> DumpedFlash() const;
  std::string DumpedText(const std::string& name) const;

 private:
  std::vector<std::string> PinLines() const;

  qf::TempFolder dumpDir_{"simuno-test"};
  qf::TempFolder clockDir_{"simuno-clock"};
  std::unique_ptr<ChildProcess> process_;
  std::unique_ptr<SimClock> clock_;
  std::string port_;
};

// "D10=low D11=input ..." as the bench prints it after "simuno: pins ".
PinStates ParsePins(const std::string& line);

// What the Uno does on the shield's target lines D10 to D13, as "D10=input D11=low ...";
// kFloatingTargetLines when it drives none of them.
std::string TargetLines(const PinStates& pins);
inline constexpr const char* kFloatingTargetLines = "D10=input D11=input D12=input D13=input";
// The target lines once they float, or as they are when timeout (simulated) has passed: a host
// tool that does not wait for its last answer may end while the firmware is still letting go.
std::string TargetLinesOnceFloating(BenchProcess& bench, std::chrono::milliseconds timeout);

}  // namespace qf::test
