/*
 * Runs avrdude for its version and shows the matching lines under a heading. Lines are filtered
 * while the output arrives, and the display is put together after the run, with a failure to start
 * told before any matches.
 */
#include "frontend/core/version_jobs.h"

#include <string>
#include <vector>

#include "frontend/core/avrdude_commands.h"
#include "frontend/core/job.h"
#include "frontend/core/run_and_capture.h"
#include "frontend/core/text_helpers.h"

namespace qf {

void ShowAvrdudeVersion(JobHost& host) {
  OpenMessages(host);
  std::vector<std::string> matches;
  LineSplitter splitter([&matches](std::string_view line) {
    // Upper case on both sides makes the match ignore case. Matches beyond the log's number of
    // slots are dropped.
    if (UpperText(line).find("AVRDUDE VERSION") != std::string::npos &&
        matches.size() < MessageLog::kSlots) {
      matches.emplace_back(line);
    }
  });
  const auto words = AvrdudeVersionCommand().Words();
  const RunResult result = host.System().Run(
      words, OutputMode::StderrOnly, [&splitter](std::string_view chunk) { splitter.Feed(chunk); });
  splitter.Finish();
  host.State().LastExitStatus = result.ExitStatus;

  std::vector<std::string> lines = {"Version AVRDUDE:", Separator(28)};
  if (result.StartError) lines.push_back(StartFailureLine(words.front(), *result.StartError));
  lines.insert(lines.end(), matches.begin(), matches.end());
  // The views point into lines, which therefore has to stay unchanged until the call returns.
  StartJob(host, std::vector<std::string_view>(lines.begin(), lines.end()));
}

}  // namespace qf
