// quillforge: start-up and shut-down of the front end.
#include <final/final.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/standard_fds.h"
#include "frontend/core/app_state.h"
#include "frontend/core/command_line.h"
#include "frontend/core/job.h"
#include "frontend/core/terminal_answerback.h"
#include "frontend/os/end_signals.h"
#include "frontend/os/settings_file.h"
#include "frontend/ui/answerback_skip.h"
#include "frontend/ui/front_app.h"
#include "frontend/ui/key_routing.h"
#include "frontend/ui/operations.h"
#include "frontend/ui/shut_down.h"

namespace {

// Tests drive the runner through the real screen: the command line in this variable runs once
// after start-up, as a job would run it.
void RunTestCommand(qf::FrontApp& front) {
  const char* text = std::getenv("QUILLFORGE_TEST_RUN");
  if (text == nullptr || *text == '\0') return;
  qf::CommandLine command;
  command.Fixed(text);
  // No verdict: the lines are the tool's and the command's alone.
  qf::StartJob(front, {command.Display()});
  qf::CaptureTool(front, command);
  front.ShowEndOfMessages();
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything is opened: the settings file must not become standard output.
  if (!qf::EnsureStandardDescriptors()) return 1;

  qf::AppState state;
  const qf::SettingsPaths paths = qf::SettingsPathsFromEnvironment();
  const qf::LoadResult loaded = qf::LoadSettings(state.Current, paths);
  if (loaded.Fatal) {
    qf::PrintFatalSettingsError(*loaded.Fatal);
    return loaded.Fatal->ExitStatus;
  }

  {
    // The front end takes no arguments of its own; the toolkit gets only what we choose.
    // Skipping its terminal data queries saves a few hundred ms of start-up.
    char noDataRequest[] = "--no-terminal-data-request";
    char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, noDataRequest, nullptr};
    finalcut::FApplication app{2, toolkitArgv};
    qf::RouteEachKeyToTheFocus();
    qf::FrontApp front{state, &app};
    front.InstallCommands(qf::FrontCommands(front));
    finalcut::FWidget::setMainWidget(&front);
    {
      // The toolkit sets the terminal up when the first window shows.
      const char* term = std::getenv("TERM");
      const qf::AnswerbackSkip skip{qf::AnswerbackNeverComes(term != nullptr ? term : "")};
      front.show();
      if (skip.Missed()) {
        state.Log.AddMessage(
            "Start-up waited for the terminal's answerback: this build skips that wait only "
            "with the toolkit version it was written for");
      }
    }
    for (const std::string& note : loaded.Notes) state.Log.AddMessage(note);
    front.ShowMessages();
    // Closing the terminal window ends the program as Alt+X does: the settings are saved.
    qf::CatchEndSignals();
    RunTestCommand(front);
    app.exec();
  }  // the toolkit gives the terminal back here

  state.Log.ClearMessages();
  qf::ClearScreen(stdout);
  std::printf("Thank you for using quillforge\n\n");
  std::fflush(stdout);
  if (auto error = qf::SaveSettings(state.Current, paths)) {
    qf::PrintFatalSettingsError(*error);
    return error->ExitStatus;
  }
  return state.LastExitStatus;
}
