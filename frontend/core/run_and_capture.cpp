/*
 * Runs a tool through the platform and feeds its output, chunk by chunk, to a LineSplitter whose
 * sink hands each line to onLine and then to the log.
 */
#include "frontend/core/run_and_capture.h"

#include "frontend/core/text_helpers.h"

namespace qf {

std::string StartFailureLine(const std::string& program, const std::string& reason) {
  return "Error: cannot start \"" + program + "\": " + reason;
}

RunResult RunAndCapture(Platform& platform, const CommandLine& command, MessageLog& log,
                        int& lastExitStatus, const std::function<void(std::string_view)>& onLine,
                        const CaptureProgress& onProgress) {
  LineSplitter splitter([&log, &onLine](std::string_view line) {
    if (onLine) onLine(line);
    if (line.empty()) return;
    // Both quotes that ReplaceQuotes looks for start with byte E2, so a line without it needs no
    // copy.
    if (line.find('\xE2') == std::string_view::npos) {
      log.AddMessage(line);  // no typographic quote can be in it
      return;
    }
    std::string text(line);
    ReplaceQuotes(text);
    log.AddMessage(text);
  });
  const auto words = command.Words();
  const RunResult result =
      platform.Run(words, OutputMode::Merged, [&splitter, &onProgress](std::string_view chunk) {
        splitter.Feed(chunk);
        if (onProgress) onProgress(splitter.Pending());
      });
  // Flushes a last line that had no line end, before a start error is added below it.
  splitter.Finish();
  if (result.StartError) {
    log.AddMessage(
        StartFailureLine(words.empty() ? std::string() : words.front(), *result.StartError));
  }
  lastExitStatus = result.ExitStatus;
  return result;
}

}  // namespace qf
