// The simulated Uno running our STK500v2 firmware with an AVR model on the shield, and
// avrdude runs against it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench_process.h"

namespace stk500v2_test {

// A bench with the firmware built by this project and the named AVR model (m328p, t85, m2560).
class StkBench {
 public:
  explicit StkBench(const std::string& part, double maxSeconds = 120);

  const std::string& port() const { return bench_.port(); }
  simuno_test::BenchProcess& bench() { return bench_; }
  // SIGTERM; true once the bench has ended with its memories dumped.
  bool stop();
  std::vector<std::uint8_t> dumpedFile(const std::string& name) const;
  std::string dumpedText(const std::string& name) const { return bench_.dumpedText(name); }

 private:
  simuno_test::BenchProcess bench_;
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
  const std::string& path() const { return path_; }
  std::string read() const;

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace stk500v2_test
