#include "frontend/core/firmware_install_jobs.h"

#include <string>

#include "frontend/core/avrdude_commands.h"
#include "frontend/core/job.h"

namespace qf {

void InstallFirmware(JobHost& host, const FirmwareToInstall& firmware) {
  AppState& state = host.State();
  // Without an image there is nothing to write, so no jumper to pull first.
  if (firmware.Records.empty()) {
    OpenMessages(host);
    state.Log.AddMessage(std::string(firmware.InstallLine) + ": this build holds no such firmware");
    host.ShowEndOfMessages();
    return;
  }
  if (!host.AskWarning("Remove Jumper JP3 to\nenable writing new firmware")) return;
  OpenMessages(host);

  // The folder is the working directory until the file goes, so avrdude runs there too.
  std::string error;
  const auto file = host.System().CreateTempImageFile(error);
  if (!file) {
    state.Log.AddMessage("Error: cannot create a temporary folder in /tmp: " + error);
    host.ShowEndOfMessages();
    return;
  }
  // "temorary": the line users know; keep it.
  state.Log.AddMessage("Creating temorary file: " + file->Path());
  host.ShowTopOfMessages();

  if (error = file->Write(firmware.Records); !error.empty()) {
    state.Log.AddMessage("Error: cannot write " + file->Path() + ": " + error);
    host.ShowEndOfMessages();
    return;
  }
  const Settings& s = BringSettingsInStep(host);
  const CommandLine command = FirmwareInstallCommand(s.PortPath, file->Path());
  state.Log.AddMessage(firmware.InstallLine);
  state.Log.AddMessage(command.Display());
  host.ShowEndOfMessages();
  ToolHints hints;
  const RunResult result = CaptureTool(host, command, {}, s.PortPath);
  EndJob(host, {"Installing firmware", true, JumperUse::Removed}, command.Words().front(), result,
         hints);
  host.ShowEndOfMessages();
}

}  // namespace qf
