// The platform the jobs run on: real processes, files and working directory.
#pragma once

#include "frontend/core/platform.h"

namespace qf {

class PosixPlatform final : public Platform {
 public:
  RunResult Run(const std::vector<std::string>& words, OutputMode mode,
                const OutputSink& onOutput) override;
  bool FileExists(const std::string& fileName) override;
  PortState CheckPort(const std::string& path) override;
  void InDirectory(const std::string& dir, const std::function<void()>& body) override;
  std::unique_ptr<TempImageFile> CreateTempImageFile(std::string& error) override;
};

}  // namespace qf
