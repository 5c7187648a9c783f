// The lines that end a job: whether it worked, and what to try where the cause is known.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/platform.h"

namespace qf {

// What the jumper JP3 has to do with a job.
enum class JumperUse {
  Fitted,   // fitted in daily use: without it, opening the port restarts the Uno
  Removed,  // removed while a firmware is installed
};

// What a job did, for its verdict.
struct JobAction {
  std::string_view Name;    // "Writing flash"
  bool WritesChip = false;  // a run cut short may leave the chip half written; else the file
  JumperUse Jumper = JumperUse::Fitted;
};

// "SIGTERM" and the like for the signals a tool is usually ended by, else "signal N".
std::string SignalName(int signal);

// The lines a run that was stopped from the keyboard leaves: what was sent to the tool.
std::vector<std::string> StopLines(std::string_view program, const RunResult& result);

// Reads a tool's output lines for causes it names; gives the hints for them after the run.
class ToolHints {
 public:
  void Line(std::string_view line);
  // Hints for the run's end, the jumper ones first; none when nothing is known.
  std::vector<std::string> For(const JobAction& action, const RunResult& result) const;

 private:
  bool noAnswer_ = false;  // the flasher's target or avrdude's programmer did not answer
};

// The job's last lines: for a tool ended by a signal, what that may have left; then the one
// verdict line ("Writing flash FAILED: avrdude ended with status 1").
std::vector<std::string> VerdictLines(const JobAction& action, std::string_view program,
                                      const RunResult& result);

}  // namespace qf
