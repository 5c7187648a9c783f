#include "frontend/core/job_verdict.h"

#include "frontend/core/text_helpers.h"

namespace qf {

namespace {

constexpr std::string_view kJumperFitAgain =
    "Fit jumper JP3 again: without it, opening the port restarts the Uno";

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// How the tool ended, for the verdict: "ended with status 1", "was ended by signal 15 (SIGTERM)".
std::string HowItEnded(std::string_view program, const RunResult& result) {
  std::string text(program);
  if (result.StartError) return text + " could not be started";
  if (result.Signal != 0) {
    return text + " was ended by " + SignalName(result.Signal);
  }
  return text + " ended with status " + std::to_string(result.ExitStatus);
}

}  // namespace

std::string SignalName(int signal) {
  switch (signal) {
    case 1:
      return "SIGHUP";
    case 2:
      return "SIGINT";
    case 3:
      return "SIGQUIT";
    case 6:
      return "SIGABRT";
    case 9:
      return "SIGKILL";
    case 11:
      return "SIGSEGV";
    case 13:
      return "SIGPIPE";
    case 15:
      return "SIGTERM";
    default:
      return "signal " + std::to_string(signal);
  }
}

std::vector<std::string> StopLines(std::string_view program, const RunResult& result) {
  std::vector<std::string> lines;
  if (!result.StopAsked) return lines;
  const std::string name(program);
  lines.push_back("Stopped from the keyboard: SIGTERM sent to " + name);
  if (result.Killed) lines.push_back(name + " did not end on SIGTERM: SIGKILL sent");
  return lines;
}

void ToolHints::Line(std::string_view line) {
  // hexmuleide's words when the AT89S does not answer; avrdude's when the programmer does not.
  if (StartsWith(line, "Target device did not answer")) noAnswer_ = true;
  if (StartsWith(line, "avrdude") && UpperText(line).find("TIMEOUT") != std::string::npos) {
    noAnswer_ = true;
  }
}

std::vector<std::string> ToolHints::For(const JobAction& action, const RunResult& result) const {
  std::vector<std::string> hints;
  const bool worked = result.ExitStatus == 0 && !result.StartError;
  if (action.Jumper == JumperUse::Removed) {
    hints.emplace_back(worked ? "Firmware installed: fit jumper JP3 again before the next job"
                              : "Jumper JP3 must be removed while a firmware is installed; "
                                "fit it again after");
  } else if (!worked && noAnswer_) {
    hints.emplace_back(kJumperFitAgain);
  }
  return hints;
}

std::vector<std::string> VerdictLines(const JobAction& action, std::string_view program,
                                      const RunResult& result) {
  std::vector<std::string> lines;
  if (result.Signal != 0) {
    lines.push_back(std::string(program) + " was ended by " + SignalName(result.Signal) +
                    (action.WritesChip ? ": the chip may be half written; write it again"
                                       : ": the file may be incomplete"));
  }
  const bool worked = result.ExitStatus == 0 && !result.StartError;
  lines.push_back(std::string(action.Name) + (worked ? " done: " : " FAILED: ") +
                  HowItEnded(program, result));
  return lines;
}

}  // namespace qf
