// The platform the jobs run on: real processes, files and working directory.
#pragma once

#include <functional>
#include <utility>

#include "frontend/core/platform.h"

namespace qf {

class PosixPlatform final : public Platform {
 public:
  // With a keyboard, standard input is the terminal: while a tool runs its stop key (Esc,
  // Ctrl+C) or SIGHUP and SIGTERM stop the tool, and every other key typed is thrown away: the
  // interface did not react to them, so they must not start a second job afterwards.
  explicit PosixPlatform(bool keyboard = false) : keyboard_(keyboard) {}
  // Called when the stop key (or SIGHUP, SIGTERM) has asked a running tool to end.
  void OnStop(std::function<void()> notice) { onStop_ = std::move(notice); }

  RunResult Run(const std::vector<std::string>& words, OutputMode mode,
                const OutputSink& onOutput) override;
  bool IsOverwritable(const std::string& fileName) override;
  PortState CheckPort(const std::string& path) override;
  void InDirectory(const std::string& dir, const std::function<void()>& body) override;
  std::unique_ptr<TempImageFile> CreateTempImageFile(std::string& error) override;

 private:
  bool keyboard_;
  std::function<void()> onStop_;
};

}  // namespace qf
