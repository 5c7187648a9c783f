// The record of jobs: one line per tool run, appended to a log in the user's state folder.
// This part says what goes into the line; the os library times the run, hashes the file and
// appends it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qf {

// Names the dialog of every tool run while it lives (nested scopes: the innermost counts).
// Without one, the dialog is told from the command.
class JobLabelScope {
 public:
  explicit JobLabelScope(std::string label);
  ~JobLabelScope();
  JobLabelScope(const JobLabelScope&) = delete;
  JobLabelScope& operator=(const JobLabelScope&) = delete;

 private:
  std::string previous_;
};
const std::string& CurrentJobLabel();

// What a command line says about its job: the dialog it comes from, the part and the file it
// reads or writes (empty when it names none).
struct JobSubject {
  std::string Dialog;
  std::string Part;
  std::string File;
};
JobSubject DescribeJob(const std::vector<std::string>& words);

// "exit 0", "exit 1", "signal 2", "not started".
std::string JobVerdict(int exitStatus, bool started);

// One line of the log, fields separated by tabs (a tab or line end in a field becomes a blank):
// time, dialog, part, file, SHA-256 of the file (or "-"), verdict, seconds.
std::string JobRecordLine(std::string_view time, const JobSubject& subject, std::string_view sha256,
                          std::string_view verdict, double seconds);

}  // namespace qf
