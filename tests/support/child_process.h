// A program started by a test, with its stdout and stderr captured together (or apart, or on a
// pseudo-terminal, or closed, as the options say). The destructor kills it if it is still
// running, so a failing test never leaves one behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_fd.h"

namespace qf::test {

struct ChildOptions {
  bool SeparateError{};                    // stderr captured apart, in ErrorOutput()
  bool OutputOnTerminal{};                 // stdout on a pseudo-terminal, so that isatty(1) holds
  bool CloseOutput{};                      // started with descriptor 1 closed
  bool CloseError{};                       // started with descriptor 2 closed
  std::vector<std::string> Environment{};  // NAME=value entries added to the environment
};

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The first output line starting with prefix, waiting for it at most timeout.
  std::optional<std::string> WaitForLine(const std::string& prefix,
                                         std::chrono::milliseconds timeout);
  // The exit status (128 + signal when killed by one), or nullopt if still running at timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  void Signal(int number);
  // Everything the program wrote so far (stderr too unless kept apart).
  const std::string& Output() const { return output_; }
  // What it wrote to stderr, with ChildOptions::SeparateError.
  const std::string& ErrorOutput() const { return error_; }

 private:
  // Takes in what the pipes hold, waiting at most timeout for something to arrive.
  void Collect(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  qf::UniqueFd pipe_;
  qf::UniqueFd errorPipe_;
  std::optional<int> status_;
  std::string output_;
  std::string error_;
};

}  // namespace qf::test
