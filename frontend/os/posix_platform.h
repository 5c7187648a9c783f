// The platform the jobs run on: real processes, files and working directory.
#pragma once

#include "frontend/core/platform.h"

namespace qf {

class PosixPlatform final : public Platform {
 public:
  // With discardTypeAhead, keys typed on the terminal while a tool ran are thrown away when it
  // ends: the interface did not react to them, so they must not start a second job afterwards.
  explicit PosixPlatform(bool discardTypeAhead = false) : discardTypeAhead_(discardTypeAhead) {}

  RunResult Run(const std::vector<std::string>& words, OutputMode mode,
                const OutputSink& onOutput) override;
  bool FileExists(const std::string& fileName) override;
  PortState CheckPort(const std::string& path) override;
  void InDirectory(const std::string& dir, const std::function<void()>& body) override;
  std::unique_ptr<TempImageFile> CreateTempImageFile(std::string& error) override;

 private:
  bool discardTypeAhead_;
};

}  // namespace qf
