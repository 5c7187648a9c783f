// Runs a tool command and puts its output lines into the message log.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frontend/core/command_line.h"
#include "frontend/core/message_log.h"
#include "frontend/core/platform.h"

namespace qf {

// Runs the command, waits for its end and appends each non-empty output line (standard output
// and error merged, cut to 255 characters, typographic quotes made plain). lastExitStatus gets
// the tool's status. A tool that cannot start gets one line saying why, and status 127.
// onLine, when given, sees every output line first (cut to 255 characters, before the quotes
// are changed), also the empty ones. onProgress, when given, is called while the tool runs,
// after each piece of output and when the tool has been quiet for a moment: the log then holds
// every line ended so far, and unfinished is the line begun but not yet ended (a progress bar
// drawn as a growing run of "#"), empty when there is none. It must not touch the log.
using CaptureProgress = std::function<void(std::string_view unfinished)>;
// Returns how the tool ended.
RunResult RunAndCapture(Platform& platform, const CommandLine& command, MessageLog& log,
                        int& lastExitStatus,
                        const std::function<void(std::string_view)>& onLine = {},
                        const CaptureProgress& onProgress = {});

// The line the log shows for a tool that could not be started.
std::string StartFailureLine(const std::string& program, const std::string& reason);

}  // namespace qf
