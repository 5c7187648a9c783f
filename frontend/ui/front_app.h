// The frame of the front end: menu bar, status line, desktop, Messages window and the map from
// every command number to the operation serving it.
#pragma once

#include <final/final.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/core/job_host.h"
#include "frontend/os/job_record_file.h"
#include "frontend/os/posix_platform.h"
#include "frontend/ui/command_table.h"
#include "frontend/ui/frame_menus.h"
#include "frontend/ui/status_line.h"

namespace qf {

class MessagesWindow;

class FrontApp final : public finalcut::FWidget, public JobHost {
 public:
  FrontApp(AppState& state, finalcut::FWidget* parent);
  ~FrontApp() override;

  // Builds the menus and the status line from the table and takes its operations. Once,
  // before the frame is shown.
  void InstallCommands(const CommandTable& table);
  // Runs the operation of a command; unknown commands do nothing.
  void Dispatch(int command);
  // Highlights the first menu title, as F10 does.
  void EnterMenu();

  // JobHost
  AppState& State() override { return state_; }
  Platform& System() override { return recorded_; }
  bool MessagesOpen() const override { return messages_ != nullptr; }
  void ShowMessages() override;
  void ShowTopOfMessages() override;
  void ShowEndOfMessages() override;
  void ShowInfo(const std::string& text) override;
  bool AskWarning(const std::string& text) override;
  bool ConfirmFuseWrite(const std::string& text, const std::string& typedWord) override;
  std::string SelectHexFile() override;
  void ToolStarting(std::string_view program) override;
  void ToolOutput(std::string_view unfinished) override;
  void ToolEnded() override;

  // Paints the screen now: a job is about to block while a tool runs.
  void FlushScreen();

 private:
  // Quits once SIGHUP or SIGTERM has arrived.
  void onTimer(finalcut::FTimerEvent* ev) override;
  void BuildMenuBar(const CommandTable& table);
  void BuildStatusLine(const CommandTable& table);
  // The Messages window takes the keyboard when it is open; otherwise nothing has it, so every
  // key reaches the frame's key bindings.
  void FocusMessages();

  AppState& state_;
  PosixPlatform platform_{true};
  // Every tool run goes into the record of jobs.
  RecordingPlatform recorded_{platform_,
                              [this](const std::string& line) { state_.Log.AddMessage(line); }};
  std::map<int, std::function<void()>> operations_;
  std::string runningTool_;
  MessagesWindow* messages_ = nullptr;  // owned by the toolkit once shown

  // What the Messages window last showed of a running tool, and when.
  struct LiveMark {
    std::size_t Count = 0;
    std::size_t Omitted = 0;
    std::string Unfinished;
    bool operator==(const LiveMark&) const = default;
  };
  LiveMark liveShown_;
  std::chrono::steady_clock::time_point livePainted_{};

  FrameMenuBar menuBar_{this};
  StatusLine statusLine_;
  std::vector<std::unique_ptr<finalcut::FWidget>> bars_;  // menus, items and status keys
};

}  // namespace qf
