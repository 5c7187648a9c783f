// Runs an outside tool as a child process and hands its output over as it arrives.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

enum class OutputMode {
  Merged,      // standard output and standard error on one pipe, in the order written
  StderrOnly,  // standard error alone; standard output is thrown away
};

struct RunResult {
  // The tool's exit status; 128 + n for a tool ended by signal n; 127 when it could not start.
  int ExitStatus = 0;
  // Why the tool could not be started, when it could not.
  std::optional<std::string> StartError;
};

// Starts words[0] (searched on PATH unless it holds a "/") with the other words as arguments,
// standard input at end-of-file, and waits until it has ended. Output is read with poll() as it
// comes, so a tool never stalls on a full pipe and nothing is kept here.
RunResult RunProcess(const std::vector<std::string>& words, OutputMode mode,
                     const std::function<void(std::string_view)>& onOutput);

}  // namespace qf
