/*
 * Jobs write to the one log in the host's AppState. StartJob replaces its lines with a header,
 * CaptureTool appends the tool's output, and RunToolJob runs both in that order, then shows the
 * end. The last exit status is kept in the same state.
 */
#include "frontend/core/job.h"

#include "frontend/core/port_hint.h"
#include "frontend/core/run_and_capture.h"

namespace qf {

// n must not be negative: the cast would turn it into a huge length.
std::string Separator(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

void OpenMessages(JobHost& host) {
  if (!host.MessagesOpen()) host.ShowMessages();
}

Settings& JobSettings(JobHost& host) {
  Settings& settings = host.State().Current;
  ApplyPortAndClock(settings);
  return settings;
}

void StartJob(JobHost& host, const std::vector<std::string_view>& lines, WindowChoice window) {
  if (window == WindowChoice::Open) OpenMessages(host);
  MessageLog& log = host.State().Log;
  log.ClearMessages();
  for (std::string_view line : lines) log.AddMessage(line);
  host.ShowTopOfMessages();
}

void CaptureTool(JobHost& host, const CommandLine& command,
                 const std::function<void(std::string_view)>& onLine,
                 const std::string& portPath) {
  AppState& state = host.State();
  const std::vector<std::string> words = command.Words();
  host.ToolStarting(words.empty() ? std::string_view{} : std::string_view{words.front()});
  RunAndCapture(host.System(), command, state.Log, state.LastExitStatus, onLine,
                [&host](std::string_view unfinished) { host.ToolOutput(unfinished); });
  host.ToolEnded();
  // RunAndCapture has just set this status. A tool that could not start leaves 127, so it can get
  // a hint too; an empty portPath skips the port check.
  if (state.LastExitStatus != 0 && !portPath.empty()) {
    if (auto hint = PortHint(host.System(), portPath)) state.Log.AddMessage(*hint);
  }
}

void RunToolJob(JobHost& host, std::initializer_list<std::string_view> header,
                const CommandLine& command, const std::string& portPath) {
  std::vector<std::string_view> lines(header);
  lines.push_back(command.Display());
  StartJob(host, lines);
  CaptureTool(host, command, {}, portPath);
  host.ShowEndOfMessages();
}

}  // namespace qf
