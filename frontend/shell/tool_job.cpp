/*
 * Runs one tool with the Messages log as its display: the header and command go in first, then the
 * tool's output, and the exit status lands in the shared AppState for the caller.
 */
#include "tool_job.h"

#include <fcntl.h>
#include <unistd.h>

#include "run_and_capture.h"

namespace qf {

std::string Separator(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

bool FileExists(const std::string& fileName) {
  if (fileName.empty()) return false;
  // Without O_CREAT the test leaves a missing file missing.
  const int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void RunToolJob(JobHost& host, std::initializer_list<std::string_view> header,
                const CommandLine& command) {
  if (!host.MessagesOpen()) host.ShowMessages();
  AppState& state = host.State();
  state.Log.ClearMessages();
  for (std::string_view line : header) state.Log.AddMessage(line);
  state.Log.AddMessage(command.Display());
  host.ShowTopOfMessages();
  RunAndCapture(command, state.Log, state.LastExitStatus);
  host.ShowEndOfMessages();
}

}  // namespace qf
