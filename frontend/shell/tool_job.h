// The common shape of a job: header lines, the command line, the tool's output.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "command_line.h"
#include "job_host.h"

namespace qf {

// Opens the Messages window if it is closed, empties the log, adds the header lines and the
// command line, shows them while the tool runs, runs it and shows the end of the output.
void RunToolJob(JobHost& host, std::initializer_list<std::string_view> header,
                const CommandLine& command);

// A separator line of n "-" characters.
std::string Separator(int n);

// True when the file can be opened for reading and writing. An empty name is never a file.
bool FileExists(const std::string& fileName);

}  // namespace qf
