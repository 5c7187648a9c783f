/*
 * Finds out which programmer firmware the Uno runs before a job starts, and turns the reply into a
 * go or a stop. FirmwareReady runs the probe through the host, gathers its merged output in one
 * string and hands it with the exit status to JudgeFirmwareProbe, which looks the reported kind up
 * in kNames. A go may leave a line in the state's StartNotes; a stop fills the Messages and the
 * Verdict instead.
 */
#include "frontend/core/firmware_check.h"

#include <vector>

#include "frontend/core/job.h"

namespace qf {
namespace {

// unoprobe's exit statuses (unoprobe(1)).
constexpr int kProbeFound = 0;
constexpr int kProbeNoAnswer = 1;

struct FirmwareName {
  std::string_view Kind;      // as unoprobe prints it
  std::string_view Running;   // "the PIC programmer"
  std::string_view MenuItem;  // its entry in the Firmwares menu
};

// The rows keep the order of NeededFirmware, because NameOf uses the enumerator's value as the
// index: Pic is 1, so "pic16f" must be row 1.
constexpr FirmwareName kNames[] = {
    {"stk500v2", "the AVR programmer (STK500v2)", "AVR Flasher"},
    {"pic16f", "the PIC programmer", "Pic16F Flasher"},
    {"mcs51", "the MCS-51 programmer", "MCS Flasher"},
};

const FirmwareName& NameOf(NeededFirmware firmware) { return kNames[static_cast<int>(firmware)]; }

const FirmwareName* NameOfKind(std::string_view kind) {
  for (const FirmwareName& name : kNames) {
    if (name.Kind == kind) return &name;
  }
  return nullptr;
}

std::string InstallHint(const FirmwareNeed& need) {
  return "Firmwares -> " + std::string(NameOf(need.Firmware).MenuItem) + " installs the one " +
         std::string(need.Dialog) + " needs";
}

}  // namespace

CommandLine FirmwareProbeCommand(const std::string& portPath) {
  CommandLine command;
  command.Fixed(kProbeProgram).Fixed(" ").Value(portPath);
  return command;
}

FirmwareJudgement JudgeFirmwareProbe(const FirmwareNeed& need, int exitStatus,
                                     std::string_view output) {
  if (exitStatus == kProbeNoAnswer) {
    return {true,
            "No answer to the firmware probe: is JP3 fitted? The job runs, in case the Uno "
            "runs a firmware that does not know the probe."};
  }
  if (exitStatus != kProbeFound) return {};  // no unoprobe, or it could not use the port
  // Only the first word of the first line counts; without a newline or a space, find gives npos
  // and substr keeps all the text.
  const std::string_view line = output.substr(0, output.find('\n'));
  const FirmwareName* found = NameOfKind(line.substr(0, line.find(' ')));
  // A kind that is not in kNames does not stop the job; only a known, different one does.
  if (found == nullptr || found->Kind == NameOf(need.Firmware).Kind) return {};
  return {false,
          "Not started: the Uno runs " + std::string(found->Running) + ": " + InstallHint(need)};
}

bool FirmwareReady(JobHost& host, const FirmwareNeed& need) {
  AppState& state = host.State();
  state.StartNotes.clear();
  std::string output;
  const RunResult result =
      host.System().Run(FirmwareProbeCommand(BringSettingsInStep(host).PortPath).Words(),
                        OutputMode::Merged, [&output](std::string_view chunk) { output += chunk; });
  // Without unoprobe the job goes on as it always did.
  if (result.StartError) return true;
  FirmwareJudgement judgement = result.StopAsked
                                    ? FirmwareJudgement{false, std::string(kCheckStopped)}
                                    : JudgeFirmwareProbe(need, result.ExitStatus, output);
  if (judgement.RunJob) {
    if (judgement.Line) state.StartNotes.push_back(*judgement.Line);
    return true;
  }
  // Line is set whenever RunJob is false, for a stopped check as for a wrong firmware, so it can
  // be dereferenced here.
  StartJob(host, {*judgement.Line});
  state.Verdict = *judgement.Line;
  host.ShowEndOfMessages();
  return false;
}

}  // namespace qf
