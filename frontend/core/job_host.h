// What a job needs from its surroundings: the text interface and the operating system. The frame
// implements it; tests use a fake, so the job sequences (which lines, which command, in which
// order) run without a terminal.
#pragma once

#include <string>
#include <string_view>

#include "frontend/core/app_state.h"
#include "frontend/core/platform.h"

namespace qf {

class JobHost {
 public:
  virtual ~JobHost() = default;

  virtual AppState& State() = 0;
  virtual Platform& System() = 0;

  virtual bool MessagesOpen() const = 0;
  virtual void ShowMessages() = 0;
  // Redraws the Messages window showing the first line, or the last lines.
  virtual void ShowTopOfMessages() = 0;
  virtual void ShowEndOfMessages() = 0;

  // An information box with one OK button; the first line is centred.
  virtual void ShowInfo(const std::string& text) = 0;
  // A warning box with Yes and Cancel; true only for Yes.
  virtual bool AskWarning(const std::string& text) = 0;
  // The question before a fuse or lock write: Enter alone never confirms. With typedWord not
  // empty, only that word typed by the user does. True to write.
  virtual bool ConfirmFuseWrite(const std::string& text, const std::string& typedWord) = 0;
  // The hex-file selection dialog; empty when cancelled.
  virtual std::string SelectHexFile() = 0;

  // A job's tool is about to run; program is the name it is started by.
  virtual void ToolStarting(std::string_view /*program*/) {}
  // While a job's tool runs: the log holds every line the tool has ended, unfinished the line
  // it has begun. Called often; a screen may show either, but must not take a key.
  virtual void ToolOutput(std::string_view /*unfinished*/) {}
  // The tool has ended: whatever ToolOutput showed gives way to the job's own next step.
  virtual void ToolEnded() {}
};

}  // namespace qf
