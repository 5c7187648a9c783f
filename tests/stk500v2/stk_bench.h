// The simulated Uno running our STK500v2 firmware with an AVR model on the shield, and
// avrdude runs against it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bench_process.h"

namespace qf::test {

// A bench with the firmware built by this project and the named AVR model (m328p, t85, m2560).
class StkBench {
 public:
  explicit StkBench(const std::string& part, double maxSeconds = 120);

  const std::string& Port() const { return bench_.Port(); }
  qf::test::BenchProcess& Bench() { return bench_; }
  // SIGTERM; true once the bench has ended with its memories dumped.
  bool Stop();
  std::vector<std::uint8_t> dumpedFile(const std::string& name) const;
  std::string DumpedText(const std::string& name) const { return bench_.DumpedText(name); }

 private:
  qf::test::BenchProcess bench_;
};

struct ToolRun {
  std::optional<int> exitStatus;  // nullopt: killed at the time limit
  std::string output;             // stdout and stderr together
};

// Runs a command line given as one text (split at blanks, no shell), as the front end does.
ToolRun runCommandLine(const std::string& commandLine, std::chrono::seconds limit);

// A file of its own in a fresh temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& name, const std::string& contents = "");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  std::string Read() const;

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace qf::test
