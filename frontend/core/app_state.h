// The state the front end keeps for its whole run: settings, message lines and the status of
// the last tool. One instance lives in main(); the frame and every job work on it.
#pragma once

#include <string>

#include "frontend/core/config_record.h"
#include "frontend/core/message_log.h"

namespace qf {

struct AppState {
  Settings Current = DefaultSettings();
  MessageLog Log;
  int LastExitStatus = 0;  // exit status of the last tool that ran; the program ends with it
  std::string Verdict;     // the last job's verdict line, for the dialog that started it
};

}  // namespace qf
