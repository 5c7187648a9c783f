// The simulated Uno running our STK500v2 firmware with an AVR model on the shield, and
// avrdude runs against it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "tests/support/bench_process.h"

namespace qf::test {

// A bench with the firmware built by this project and the named AVR model (m328p, t85,
// m2560, or none for an empty socket).
class StkBench {
 public:
  explicit StkBench(const std::string& part, double maxSeconds = 120,
                    const std::vector<std::string>& extraArgs = {});

  const std::string& Port() const { return bench_.Port(); }
  BenchProcess& Bench() { return bench_; }
  // SIGTERM; true once the bench has ended with its memories dumped.
  bool Stop();
  std::vector<std::uint8_t> DumpedFile(const std::string& name) const;
  std::string DumpedText(const std::string& name) const { return bench_.DumpedText(name); }
  bool SawModeFault() { return bench_.SawModeFault(); }

 private:
  BenchProcess bench_;
};

struct ToolRun {
  std::optional<int> ExitStatus;  // nullopt: killed at the time limit
  std::string Output;             // stdout and stderr together
};

// Runs a tool with these argument words (no shell).
ToolRun RunCommand(const std::vector<std::string>& words, std::chrono::seconds limit);
// The same with a command line given as one text, split at blanks.
ToolRun RunCommandLine(const std::string& commandLine, std::chrono::seconds limit);

// A file of its own in a private temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& name, const std::string& contents = "");
  const std::string& Path() const { return path_; }
  std::string Read() const;

 private:
  qf::TempFolder folder_{"stk500v2-test"};
  std::string path_;
};

}  // namespace qf::test
