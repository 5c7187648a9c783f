#include "frontend/core/judged_job.h"

#include "frontend/core/job.h"

namespace qf {

std::vector<std::string> JudgedVerdictLines(const JobAction& action, std::string_view program,
                                            const RunResult& result, const JobOutcome& outcome) {
  if (outcome.Text.empty() || result.Signal != 0 || result.StopAsked || result.StartError) {
    std::vector<std::string> lines = VerdictLines(action, program, result);
    // These jobs only read the chip and write no file: a tool cut short leaves both as they were.
    if (lines.size() > 1 && result.Signal != 0) {
      lines.front() = std::string(program) + " was ended by " + SignalName(result.Signal) +
                      ": nothing was written";
    }
    return lines;
  }
  return {std::string(action.Name) + (outcome.Worked ? " done: " : " FAILED: ") + outcome.Text};
}

void RunJudgedJob(JobHost& host, const std::vector<std::string>& header, const CommandLine& command,
                  const std::string& portPath, const JobAction& action,
                  const std::function<void(std::string_view)>& onLine,
                  const std::function<JobOutcome(const RunResult&)>& judge) {
  std::vector<std::string_view> lines(header.begin(), header.end());
  lines.push_back(command.Display());
  StartJob(host, lines);
  ToolHints hints;
  const RunResult result = CaptureTool(
      host, command,
      [&hints, &onLine](std::string_view line) {
        hints.Line(line);
        onLine(line);
      },
      portPath);
  const std::vector<std::string> words = command.Words();
  const std::string_view program =
      words.empty() ? std::string_view{} : std::string_view{words.front()};
  MessageLog& log = host.State().Log;
  for (const std::string& line : hints.For(action, result)) log.AddMessage(line);
  const std::vector<std::string> verdict =
      JudgedVerdictLines(action, program, result, judge(result));
  for (const std::string& line : verdict) log.AddMessage(line);
  host.State().Verdict = verdict.back();
  host.ShowEndOfMessages();
}

}  // namespace qf
