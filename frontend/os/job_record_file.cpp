/*
 * Keeps a log with one line for each job that runs through the platform. Run passes the command on
 * to the inner platform, then describes the job, hashes its file if it has one, and appends the
 * line. The log's folders are made on demand. A failure to record is told through the fault
 * callback and leaves the job's own result as it was.
 */
#include "frontend/os/job_record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "common/unique_fd.h"
#include "frontend/core/firmware_check.h"
#include "frontend/core/job_record.h"
#include "frontend/os/backup_files.h"
#include "frontend/os/folders.h"

namespace qf {

namespace {

// Makes every missing folder of path's parent, private to the user.
std::string MakeParents(const std::string& path) {
  // The search starts at 1 so that the leading slash does not yield an empty name. "/a/b/jobs.log"
  // makes "/a", then "/a/b"; the last part is the file and is not made.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return "cannot make " + folder + ": " + std::strerror(errno);
    }
  }
  return {};
}

}  // namespace

std::string JobRecordPath() {
  // The XDG base directory rules ignore a relative XDG_STATE_HOME.
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else {
    const std::string home = HomeFolder();
    // An empty path means there is no place for the log; AppendJobRecord turns it into an error
    // text.
    if (home.empty()) return {};
    base = home + "/.local/state";
  }
  return base + "/quillforge/jobs.log";
}

std::string AppendJobRecord(const std::string& path, const std::string& line) {
  if (path.empty()) return "no home folder";
  if (std::string why = MakeParents(path); !why.empty()) return why;
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return path + ": " + std::strerror(errno);
  // The line end is joined on first, so that it goes out in the same write as the text.
  const std::string text = line + "\n";
  // One write with O_APPEND: two front ends never interleave within a line.
  if (::write(fd.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    return path + ": " + std::strerror(errno);
  }
  // Closed here and not left to the destructor, because closing can still report an error.
  if (!fd.Close()) return path + ": " + std::strerror(errno);
  return {};
}

RunResult RecordingPlatform::Run(const std::vector<std::string>& words, OutputMode mode,
                                 const OutputSink& onOutput) {
  // The firmware check before a job is part of that job, not one of its own.
  if (!words.empty() && words.front() == kProbeProgram) return inner_.Run(words, mode, onOutput);
  // The time of day is taken before the run, so the record tells when the job began. The duration
  // comes from the steady clock, which a change of the system time does not disturb.
  const std::string time = UtcTimeText();
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = inner_.Run(words, mode, onOutput);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const JobSubject subject = DescribeJob(words);
  std::string sha;
  if (!subject.File.empty()) {
    PosixBackupFiles files;
    // Hashed after the run, so a file the job has just written is recorded with its new content.
    // One that cannot be read leaves the digest empty.
    sha = files.Sha256(subject.File).value_or("");
  }
  const std::string line = JobRecordLine(
      time, subject, sha, JobVerdict(result.ExitStatus, !result.StartError), took.count());
  if (std::string why = AppendJobRecord(path_, line); !why.empty() && onFault_) {
    onFault_("The record of jobs was not written (" + why + "); the job itself is not affected.");
  }
  return result;
}

}  // namespace qf
