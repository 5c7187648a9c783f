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
// are changed), also the empty ones.
void RunAndCapture(Platform& platform, const CommandLine& command, MessageLog& log,
                   int& lastExitStatus, const std::function<void(std::string_view)>& onLine = {});

// The line the log shows for a tool that could not be started.
std::string StartFailureLine(const std::string& program, const std::string& reason);

}  // namespace qf
