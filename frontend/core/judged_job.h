// A job whose tool's output, not only its exit status, decides the verdict: an identification
// ("Identifying the chip done: atmega328p (signature 1e950f), selected in the list") or a verify
// ("Verifying flash FAILED: the chip differs from blink.hex at 0x0002 ...").
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/command_line.h"
#include "frontend/core/job_host.h"
#include "frontend/core/job_verdict.h"

namespace qf {

// What the output came to. An empty text leaves the verdict to the exit status, as for any job.
struct JobOutcome {
  std::string Text;
  bool Worked = false;
};

// The verdict lines: a tool that was stopped, ended by a signal or not started gets the usual
// verdict whatever it printed (a signal's line says that nothing was written); otherwise the
// outcome's text after "done: " or "FAILED: ".
std::vector<std::string> JudgedVerdictLines(const JobAction& action, std::string_view program,
                                            const RunResult& result, const JobOutcome& outcome);

// As RunToolJob: the header lines and the command line, the tool's output (each line seen by
// onLine too), the hints; then judge tells the outcome and its verdict ends the job.
void RunJudgedJob(JobHost& host, const std::vector<std::string>& header, const CommandLine& command,
                  const std::string& portPath, const JobAction& action,
                  const std::function<void(std::string_view)>& onLine,
                  const std::function<JobOutcome(const RunResult&)>& judge);

}  // namespace qf
