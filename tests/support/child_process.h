// A program started by a test, with its stdout and stderr captured together. The destructor
// kills it if it is still running, so a failing test never leaves one behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_fd.h"

namespace qf::test {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The first output line starting with prefix, waiting for it at most timeout.
  std::optional<std::string> WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout);
  // The exit status (128 + signal when killed by one), or nullopt if still running at timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  void Signal(int number);
  // Everything the program wrote so far.
  const std::string& Output() const { return output_; }

 private:
  // Takes in what the pipe holds, waiting at most timeout for something to arrive.
  void Collect(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  qf::UniqueFd pipe_;
  std::optional<int> status_;
  std::string output_;
};

}  // namespace qf::test
