/*
 * Runs avrdude for its version and filters standard error: chunks go through a LineSplitter, and
 * matching lines are collected first and logged after the heading.
 */
#include "version_display.h"

#include <string>
#include <vector>

#include "avrdude_commands.h"
#include "shell/process_runner.h"
#include "shell/run_and_capture.h"
#include "shell/text_helpers.h"
#include "shell/tool_job.h"

namespace qf {

void ShowAvrdudeVersion(JobHost& host) {
  AppState& state = host.State();
  if (!host.MessagesOpen()) host.ShowMessages();
  state.Log.ClearMessages();

  std::vector<std::string> matches;
  LineSplitter splitter([&matches](std::string_view line) {
    // The comparison ignores case, but the line is kept as written. No more lines are kept than
    // the log has slots.
    if (UpperText(line).find("AVRDUDE VERSION") != std::string::npos &&
        matches.size() < MessageLog::kSlots) {
      matches.emplace_back(line);
    }
  });
  const auto words = AvrdudeVersionCommand().Words();
  const RunResult result = RunProcess(words, OutputMode::StderrOnly,
                                      [&splitter](std::string_view chunk) { splitter.Feed(chunk); });
  // Delivers a last line without a line end; it must come before matches is read.
  splitter.Finish();
  state.LastExitStatus = result.ExitStatus;

  state.Log.AddMessage("Version AVRDUDE:");
  state.Log.AddMessage(Separator(28));
  if (result.StartError) state.Log.AddMessage(StartFailureLine(words.front(), *result.StartError));
  for (const std::string& line : matches) state.Log.AddMessage(line);
  host.ShowTopOfMessages();
}

}  // namespace qf
