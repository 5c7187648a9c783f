// A tool dialog shown again after each of its jobs until Exit, each showing a new dialog, so
// that none is on the screen while a job runs.
#pragma once

#include <final/final.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/core/job_host.h"
#include "frontend/ui/commands.h"

namespace qf {

// What a button's command does between two showings.
struct DialogAction {
  int Command;
  std::function<void()> Act;
  bool IsJob = true;  // its verdict is shown by the next showing
};

struct DialogActions {
  std::vector<DialogAction> Actions;
  bool EscLeaves = false;  // Exit always leaves
};

// Each showing comes from make() (a pointer to a ToolDialog with Load(record) and
// Store(record), and ShowVerdict(text) when it shows one). Whatever ends a showing, Esc
// included, what it shows is stored back into record before the command acts.
template <typename Make, typename Record>
void RunUntilExit(JobHost& host, const Make& make, Record& record, const DialogActions& actions) {
  std::string verdict;
  for (;;) {
    int command;
    {
      const auto dialog = make();
      dialog->Load(record);
      if constexpr (requires { dialog->ShowVerdict(verdict); }) dialog->ShowVerdict(verdict);
      command = dialog->Run();
      dialog->Store(record);
    }
    if (finalcut::FApplication::isQuit()) return;
    if (command == cmOK || (command == cmCancel && actions.EscLeaves)) return;
    for (const DialogAction& action : actions.Actions) {
      if (action.Command != command) continue;
      action.Act();
      if (action.IsJob) verdict = host.State().Verdict;
    }
  }
}

}  // namespace qf
