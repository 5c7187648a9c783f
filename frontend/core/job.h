// The common shape of a job: the Messages window, header lines, the command line, the tool's
// output. Every job starts and runs its tool through these, so none shows its lines differently.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/core/command_line.h"
#include "frontend/core/job_host.h"
#include "frontend/core/job_verdict.h"

namespace qf {

// Opens the Messages window unless it is open.
void OpenMessages(JobHost& host);

// Brings the current settings' port and clock texts in step with their indices, then gives the
// settings the job works with. Each job calls it first, so no job runs on a stale port text.
Settings& BringSettingsInStep(JobHost& host);

enum class WindowChoice { Open, LeaveClosed };

// A job's first lines: opens the Messages window (unless left closed), empties the log, adds the
// lines and shows the top, so they are visible while a tool runs.
void StartJob(JobHost& host, const std::vector<std::string_view>& lines,
              WindowChoice window = WindowChoice::Open);

// Runs the command: its output lines go into the log (onLine sees each one first), its status
// into LastExitStatus. The host sees the output as it comes (ToolOutput), then the end. When the
// tool fails on a port (portPath) that is missing or closed to the user, a line below the
// tool's own says so; so do lines for a tool stopped from the keyboard. Returns how it ended.
RunResult CaptureTool(JobHost& host, const CommandLine& command,
                      const std::function<void(std::string_view)>& onLine = {},
                      const std::string& portPath = {});

// Most jobs whole: StartJob with the header lines and the command line, the tool's output (and
// a hint about portPath, as CaptureTool gives it), the hints the output points to and the
// verdict of action, the end shown.
void RunToolJob(JobHost& host, std::initializer_list<std::string_view> header,
                const CommandLine& command, const std::string& portPath, const JobAction& action);

// After a job's run: the hints, then the verdict line, which also becomes State().Verdict.
void EndJob(JobHost& host, const JobAction& action, std::string_view program,
            const RunResult& result, const ToolHints& hints);

// For a job with an empty file field: says so as its verdict and runs nothing. False then.
bool FileChosen(JobHost& host, const std::string& fileName);

// A separator line of n "-" characters.
std::string Separator(int n);

}  // namespace qf
