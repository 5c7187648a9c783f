// The record of jobs on disk: every tool run through this platform appends one line to
// $XDG_STATE_HOME/quillforge/jobs.log (~/.local/state/quillforge/jobs.log without it).
#pragma once

#include <functional>
#include <string>

#include "frontend/core/platform.h"

namespace qf {

// The log's path for this environment; empty without XDG_STATE_HOME and a home folder.
std::string JobRecordPath();

// Appends a line to the log, making its folders; empty when it worked, else the reason.
std::string AppendJobRecord(const std::string& path, const std::string& line);

// Runs tools through another platform and records each run. A log that cannot be written
// never stops a job: onFault gets one line saying so.
class RecordingPlatform final : public Platform {
 public:
  RecordingPlatform(Platform& inner, std::function<void(const std::string&)> onFault,
                    std::string path = JobRecordPath())
      : inner_(inner), onFault_(std::move(onFault)), path_(std::move(path)) {}

  RunResult Run(const std::vector<std::string>& words, OutputMode mode,
                const OutputSink& onOutput) override;
  bool IsOverwritable(const std::string& fileName) override {
    return inner_.IsOverwritable(fileName);
  }
  PortState CheckPort(const std::string& path) override { return inner_.CheckPort(path); }
  void InDirectory(const std::string& dir, const std::function<void()>& body) override {
    inner_.InDirectory(dir, body);
  }
  std::unique_ptr<TempImageFile> CreateTempImageFile(std::string& error) override {
    return inner_.CreateTempImageFile(error);
  }

 private:
  Platform& inner_;
  std::function<void(const std::string&)> onFault_;
  std::string path_;
};

}  // namespace qf
