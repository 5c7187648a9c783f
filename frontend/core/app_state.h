// The state the front end keeps for its whole run: settings, message lines and the status of
// the last tool. One instance lives in main(); the frame and every job work on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frontend/core/config_record.h"
#include "frontend/core/fuse_meaning.h"
#include "frontend/core/message_log.h"

namespace qf {

struct AppState {
  Settings Current = DefaultSettings();
  MessageLog Log;
  int LastExitStatus = 0;  // exit status of the last tool that ran; the program ends with it
  // What the fuse dialog last read from a chip: the guard compares a write with it.
  struct FuseRead {
    std::uint32_t DeviceIndex = 0;
    FuseValues Values;
  };
  std::optional<FuseRead> LastFuseRead;
  std::string Verdict;  // the last job's verdict line, for the dialog that started it
  std::vector<std::string> StartNotes;  // the next job's first lines (the firmware check's)
};

}  // namespace qf
