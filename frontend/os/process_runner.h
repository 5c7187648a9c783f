// Runs an outside tool as a child process and hands its output over as it arrives.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "frontend/core/platform.h"

namespace qf {

// Starts words[0] (searched on PATH unless it holds a "/") with the other words as arguments,
// standard input at end-of-file, and waits until it has ended. Output is read with poll() as it
// comes, so a tool never stalls on a full pipe and nothing is kept here.
// How a run may be cut short.
struct StopControl {
  // The keyboard: bytes read from it while the tool runs are dropped, except the stop key.
  int KeyboardFd = -1;
  // Set (by a signal handler) when the program must end: the tool is stopped as by the key.
  const volatile std::sig_atomic_t* EndRequested = nullptr;
  // How long a stopped tool has after SIGTERM before SIGKILL.
  std::chrono::milliseconds Grace{2000};
  // Told at once when the stop is asked, so a screen can say so while the tool ends.
  std::function<void()> OnStop;
};

// The tool runs in a process group of its own, so stopping it reaches the children it started.
RunResult RunProcess(const std::vector<std::string>& words, OutputMode mode,
                     const OutputSink& onOutput, const StopControl& stop = {});

}  // namespace qf
