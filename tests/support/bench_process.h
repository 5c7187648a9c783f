// A simuno bench run by a test: started with a firmware and a target model, its serial port
// path taken from its "PTY" line, its memory dump in a temporary folder of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "tests/support/child_process.h"

namespace qf::test {

class BenchProcess {
 public:
  // Starts the bench and waits for its port; the port is empty if it never came.
  BenchProcess(const std::string& firmware, const std::string& target, double maxSeconds = 60,
               const std::vector<std::string>& extraArgs = {});
  ~BenchProcess();

  const std::string& Port() const { return port_; }
  const std::string& DumpDir() const { return dumpDir_.Path(); }
  // SIGTERM, then the exit status (nullopt if the bench did not end within timeout).
  std::optional<int> Stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  ChildProcess& Process() { return *process_; }

  // Files of the dump, read after Stop().
  std::vector<std::uint8_t> DumpedFlash() const;
  std::string DumpedText(const std::string& name) const;

 private:
  qf::TempFolder dumpDir_{"simuno-test"};
  std::unique_ptr<ChildProcess> process_;
  std::string port_;
};

}  // namespace qf::test
