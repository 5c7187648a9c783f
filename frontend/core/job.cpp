/*
 * Carries a tool job from its first log line to its verdict. RunToolJob shows the sequence:
 * StartJob resets the log and verdict, CaptureTool runs the command while the hints collect its
 * lines, and EndJob adds the hints and the verdict. All of them share the host's AppState, so
 * StartJob has to come first or it would wipe the later results.
 */
#include "frontend/core/job.h"

#include "frontend/core/port_hint.h"
#include "frontend/core/run_and_capture.h"

namespace qf {

std::string Separator(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

void OpenMessages(JobHost& host) {
  if (!host.MessagesOpen()) host.ShowMessages();
}

Settings& BringSettingsInStep(JobHost& host) {
  Settings& settings = host.State().Current;
  ApplyPortAndClock(settings);
  return settings;
}

void StartJob(JobHost& host, const std::vector<std::string_view>& lines, WindowChoice window) {
  if (window == WindowChoice::Open) OpenMessages(host);
  MessageLog& log = host.State().Log;
  log.ClearMessages();
  host.State().Verdict.clear();
  // Added after the clearing, so the notes survive it, and emptied next, so they appear in one job
  // only.
  for (const std::string& note : host.State().StartNotes) log.AddMessage(note);
  host.State().StartNotes.clear();
  for (std::string_view line : lines) log.AddMessage(line);
  host.ShowTopOfMessages();
}

RunResult CaptureTool(JobHost& host, const CommandLine& command,
                      const std::function<void(std::string_view)>& onLine,
                      const std::string& portPath) {
  AppState& state = host.State();
  const std::vector<std::string> words = command.Words();
  // A command without words yields an empty program name instead of reading a missing first
  // element.
  const std::string program = words.empty() ? std::string() : words.front();
  host.ToolStarting(program);
  const RunResult result =
      RunAndCapture(host.System(), command, state.Log, state.LastExitStatus, onLine,
                    [&host](std::string_view unfinished) { host.ToolOutput(unfinished); });
  host.ToolEnded();
  for (const std::string& line : StopLines(program, result)) state.Log.AddMessage(line);
  // A tool the user stopped tells nothing about the port.
  if (state.LastExitStatus != 0 && !portPath.empty() && !result.StopAsked) {
    // Reached only for a failed run with a known port; PortHint may still find nothing to say.
    if (auto hint = PortHint(host.System(), portPath)) state.Log.AddMessage(*hint);
  }
  return result;
}

void EndJob(JobHost& host, const JobAction& action, std::string_view program,
            const RunResult& result, const ToolHints& hints) {
  MessageLog& log = host.State().Log;
  for (const std::string& line : hints.For(action, result)) log.AddMessage(line);
  const std::vector<std::string> verdict = VerdictLines(action, program, result);
  for (const std::string& line : verdict) log.AddMessage(line);
  // The last verdict line becomes the state's verdict, so VerdictLines must return at least one
  // line.
  host.State().Verdict = verdict.back();
}

bool FileChosen(JobHost& host, const std::string& fileName) {
  if (!fileName.empty()) return true;
  constexpr std::string_view kNoFile = "No file chosen: nothing was run";
  StartJob(host, {kNoFile});
  // Set after StartJob, which clears the verdict.
  host.State().Verdict = kNoFile;
  host.ShowEndOfMessages();
  return false;
}

void RunToolJob(JobHost& host, std::initializer_list<std::string_view> header,
                const CommandLine& command, const std::string& portPath, const JobAction& action) {
  std::vector<std::string_view> lines(header);
  lines.push_back(command.Display());
  StartJob(host, lines);
  ToolHints hints;
  const RunResult result = CaptureTool(
      host, command, [&hints](std::string_view line) { hints.Line(line); }, portPath);
  // Kept in a local because the program name passed to EndJob is a view into it.
  const std::vector<std::string> words = command.Words();
  EndJob(host, action, words.empty() ? std::string_view{} : std::string_view{words.front()}, result,
         hints);
  host.ShowEndOfMessages();
}

}  // namespace qf
