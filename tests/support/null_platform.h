// A Platform that does nothing, for tests that override only the calls they look at.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/core/platform.h"

namespace qf {

// Does nothing and finds nothing: a tool "runs" at once with no output and status 0, no file
// exists, every port is there (so no job stops at the port check), a folder is entered by
// running the body where it is, and no temporary file can be made.
class NullPlatform : public Platform {
 public:
  RunResult Run(const std::vector<std::string>&, OutputMode, const OutputSink&) override {
    return {};
  }
  bool IsOverwritable(const std::string&) override { return false; }
  PortState CheckPort(const std::string&) override { return PortState::Present; }
  void InDirectory(const std::string&, const std::function<void()>& body) override { body(); }
  std::unique_ptr<TempImageFile> CreateTempImageFile(std::string&) override { return nullptr; }
};

}  // namespace qf
