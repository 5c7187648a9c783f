// A simuno bench run by a test: started with a firmware and a target model, its serial port
// path taken from its "PTY" line, its memory dump in a temporary folder of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace simuno_test {

class BenchProcess {
 public:
  // Starts the bench and waits for its port; the port is empty if it never came.
  BenchProcess(const std::string& firmware, const std::string& target, double maxSeconds = 60,
               const std::vector<std::string>& extraArgs = {});
  ~BenchProcess();

  const std::string& port() const { return port_; }
  const std::string& dumpDir() const { return dumpDir_; }
  // SIGTERM, then the exit status (nullopt if the bench did not end within timeout).
  std::optional<int> stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  ChildProcess& process() { return *process_; }

  // Files of the dump, read after stop().
  std::vector<std::uint8_t> dumpedFlash() const;
  std::string dumpedText(const std::string& name) const;

 private:
  std::string dumpDir_;
  std::unique_ptr<ChildProcess> process_;
  std::string port_;
};

}  // namespace simuno_test
