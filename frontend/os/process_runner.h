// Runs an outside tool as a child process and hands its output over as it arrives.
#pragma once

#include <string>
#include <vector>

#include "frontend/core/platform.h"

namespace qf {

// Starts words[0] (searched on PATH unless it holds a "/") with the other words as arguments,
// standard input at end-of-file, and waits until it has ended. Output is read with poll() as it
// comes, so a tool never stalls on a full pipe and nothing is kept here.
RunResult RunProcess(const std::vector<std::string>& words, OutputMode mode,
                     const OutputSink& onOutput);

}  // namespace qf
